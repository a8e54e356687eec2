"""The exceptions the board operations raise."""


class BoardError(Exception):
    """A board call failed.

    ``code`` is the result code (a Windows system error code, 0 being success) and ``text``
    the result line's text for it, "<code>: <system text>". ``detail`` says more where the
    code alone would not (an empty table, a record cut short), or is empty.
    """

    def __init__(self, code: int, text: str, detail: str = "") -> None:
        super().__init__(f"{detail}: {text}" if detail else text)
        self.code = code
        self.text = text
        self.detail = detail


class VerifyError(Exception):
    """An EEPROM byte reads back otherwise than it was written; ``address`` is the first."""

    def __init__(self, address: int) -> None:
        super().__init__(f"0x{address:04X} reads back otherwise than written")
        self.address = address


class BoardStateError(Exception):
    """A simulated board's state file cannot be taken up or saved."""
