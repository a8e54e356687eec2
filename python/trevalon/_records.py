"""The DEF record as a typed object, its fields named as in the command line's JSON.

Every value is the text its editor in the window shows (hex or decimal, as the field is),
so that ``to_dict()`` gives exactly what ``trevalon-cli def read`` prints and
``from_dict()`` takes exactly what ``trevalon-cli def write`` takes. Whether the values fit
the board is checked when the record is written to it.
"""

from __future__ import annotations

import dataclasses
import typing
from dataclasses import dataclass, field
from typing import Any, Optional


@dataclass(kw_only=True)
class LayoutCounts:
    """The descriptor's counts a record is laid out by; a record fits a board with the same."""

    ADCBytes: int
    DIOConBytes: int
    DIOBytes: int
    CTRBlocks: int
    DACWords: int
    PWMMaxChannels: int
    MAPMaxOps: int


@dataclass(kw_only=True)
class BitRow:
    """A PWM channel (bit index, invert, duty cycle) or a MAP operation (source bit, invert,
    destination bit), in decimal."""

    LeftEdit: str = "0"
    InvertCheck: bool = False
    RightEdit: str = "100"


@dataclass(kw_only=True)
class Counter:
    """One 8254 counter of a block: its mode 0-7, whether it is loaded, the load value (hex)."""

    ModeCombo: int = 0
    LoadCheck: bool = False
    LoadEdit: str = "0000"


@dataclass(kw_only=True)
class DefRecord:
    """The board's DEF record: the power-on defaults, the watchdog's state and the feature
    settings."""

    descriptor: LayoutCounts
    globalTickEdit: str
    wdgSecondsEdit: str
    debTickEdit: str
    debTimeEdit: str
    latchEdit: str
    pwmTickEdit: str
    PwmRows: list[BitRow] = field(default_factory=list)
    pwmCountEdit: str
    mapTickEdit: str
    MapRows: list[BitRow] = field(default_factory=list)
    mapCountEdit: str
    DefAdcEdits: list[str] = field(default_factory=list)
    DefDioConEdits: list[str] = field(default_factory=list)
    DefDioEdits: list[str] = field(default_factory=list)
    DefCtrRows: list[list[Counter]] = field(default_factory=list)
    DefDacEdits: list[str] = field(default_factory=list)
    # Only in a record of a board with DAC words.
    def_DACSetEdit: Optional[str] = None
    WdgAdcEdits: list[str] = field(default_factory=list)
    WdgDioConEdits: list[str] = field(default_factory=list)
    WdgDioEdits: list[str] = field(default_factory=list)
    WdgCtrRows: list[list[Counter]] = field(default_factory=list)
    WdgDacEdits: list[str] = field(default_factory=list)
    wdg_DACSetEdit: Optional[str] = None

    def to_dict(self) -> dict[str, Any]:
        """The record as the command line's JSON, in its order; json.dumps gives the file."""
        return _to_json(self)

    @classmethod
    def from_dict(cls, document: dict[str, Any]) -> "DefRecord":
        """Reads the command line's JSON; raises ValueError naming a field that is missing,
        unknown or of the wrong kind."""
        return _from_json(cls, document, "")


def _to_json(value: Any) -> Any:
    if dataclasses.is_dataclass(value):
        return {
            f.name: _to_json(getattr(value, f.name))
            for f in dataclasses.fields(value)
            if getattr(value, f.name) is not None
        }
    if isinstance(value, list):
        return [_to_json(item) for item in value]
    return value


def _from_json(kind: Any, value: Any, at: str) -> Any:
    origin = typing.get_origin(kind)
    if dataclasses.is_dataclass(kind):
        if not isinstance(value, dict):
            raise ValueError(f"{at or 'the record'} must be an object")
        hints = typing.get_type_hints(kind)
        at = _nested_at(at)
        names = {f.name for f in dataclasses.fields(kind)}
        for name in value:
            if name not in names:
                raise ValueError(f"{at}{name} is not a field of the record")
        values = {}
        for f in dataclasses.fields(kind):
            optional = f.default is None
            if f.name not in value:
                if optional:
                    continue
                raise ValueError(f"{at}{f.name} is missing")
            hint = hints[f.name]
            if optional:
                hint = typing.get_args(hint)[0]
            values[f.name] = _from_json(hint, value[f.name], f"{at}{f.name}")
        return kind(**values)
    if origin is list:
        if not isinstance(value, list):
            raise ValueError(f"{at} must be a list")
        (item,) = typing.get_args(kind)
        return [_from_json(item, v, f"{at}[{n}]") for n, v in enumerate(value)]
    # bool is an int to Python, but not to the record.
    if not isinstance(value, kind) or (kind is int and isinstance(value, bool)):
        raise ValueError(f"{at} must be {kind.__name__}, not {value!r}")
    return value


def _nested_at(at: str) -> str:
    return f"{at}." if at else ""
