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


class ReplayError(BoardError):
    """A replayed run asked a request the capture does not hold (next, in the capture's
    order): the replay has ended there, and every later call raises it again.

    Its text (``str()`` and ``problem``) is the replay's problem, naming the request and the
    record it came after; ``code`` is 1168, what each request gets once the replay has ended.
    Being a BoardError, it is caught where board failures are; ``Board.replay.problem`` keeps
    it for the end of the run.
    """

    def __init__(self, problem: str, code: int, text: str) -> None:
        super().__init__(code, text, problem)
        self.args = (problem,)
        self.problem = problem


class UnusedRecordsWarning(UserWarning):
    """A replayed capture holds records that the run never asked for (the pytest plugin's
    warning at the end of a test)."""


class VerifyError(Exception):
    """An EEPROM byte reads back otherwise than it was written; ``address`` is the first."""

    def __init__(self, address: int) -> None:
        super().__init__(f"0x{address:04X} reads back otherwise than written")
        self.address = address


class BoardStateError(Exception):
    """A simulated board's state file cannot be taken up or saved."""
