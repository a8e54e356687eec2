"""The DEF record and the WDG image as typed objects, their fields named as in the command
line's JSON.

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

    adc_bytes: int
    dio_con_bytes: int
    dio_bytes: int
    ctr_blocks: int
    dac_words: int
    pwm_max_channels: int
    map_max_ops: int


@dataclass(kw_only=True)
class PwmChannel:
    """A PWM channel: the DIO bit it drives, whether inverted, its duty cycle; decimal."""

    bit_index: str
    inverted: bool = False
    duty_cycle: str


@dataclass(kw_only=True)
class MapOperation:
    """A MAP operation: the source bit, whether inverted, the destination bit; decimal."""

    source_bit: str
    inverted: bool = False
    destination_bit: str


@dataclass(kw_only=True)
class Counter:
    """One 8254 counter of a block: its mode 0-7, whether it is loaded, the load value (hex)."""

    mode: int = 0
    load: bool = False
    load_value: str = "0000"


@dataclass(kw_only=True)
class DefRecord:
    """The board's DEF record: the power-on defaults, the watchdog's state and the feature
    settings."""

    descriptor: LayoutCounts
    global_tick_divisor: str
    wdg_seconds: str
    deb_tick_divisor: str
    deb_time_constant: str
    latch_tick_divisor: str
    pwm_tick_divisor: str
    pwm_channels: list[PwmChannel] = field(default_factory=list)
    pwm_count: str
    map_tick_divisor: str
    map_operations: list[MapOperation] = field(default_factory=list)
    map_count: str
    def_adc: list[str] = field(default_factory=list)
    def_dio_con: list[str] = field(default_factory=list)
    def_dio: list[str] = field(default_factory=list)
    def_counters: list[list[Counter]] = field(default_factory=list)
    def_dac: list[str] = field(default_factory=list)
    # Only in a record of a board with DAC words.
    def_dac_range: Optional[str] = None
    wdg_adc: list[str] = field(default_factory=list)
    wdg_dio_con: list[str] = field(default_factory=list)
    wdg_dio: list[str] = field(default_factory=list)
    wdg_counters: list[list[Counter]] = field(default_factory=list)
    wdg_dac: list[str] = field(default_factory=list)
    wdg_dac_range: Optional[str] = None

    def to_dict(self) -> dict[str, Any]:
        """The record as `trevalon-cli def read` writes it, in its order; json.dumps gives
        the file."""
        return _to_json(self)

    @classmethod
    def from_dict(cls, document: dict[str, Any]) -> "DefRecord":
        """Reads `trevalon-cli def read`'s JSON; raises ValueError naming a field that is
        missing, unknown or of the wrong kind."""
        return _from_json(cls, document, "")


@dataclass(kw_only=True)
class WdgRecord:
    """The WDG image: the watchdog's timeout and the I/O record it sets when it bites."""

    descriptor: LayoutCounts
    wdg_seconds: str
    wdg_adc: list[str] = field(default_factory=list)
    wdg_dio_con: list[str] = field(default_factory=list)
    wdg_dio: list[str] = field(default_factory=list)
    wdg_counters: list[list[Counter]] = field(default_factory=list)
    wdg_dac: list[str] = field(default_factory=list)
    # Only in an image of a board with DAC words.
    wdg_dac_range: Optional[str] = None

    def to_dict(self) -> dict[str, Any]:
        """The image as `trevalon-cli wdg read` writes it, in its order."""
        return _to_json(self)

    @classmethod
    def from_dict(cls, document: dict[str, Any]) -> "WdgRecord":
        """Reads `trevalon-cli wdg read`'s JSON; raises ValueError naming a field that is
        missing, unknown or of the wrong kind."""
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
