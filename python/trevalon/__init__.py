"""The board operations of the Trevalon engineering test tool, for bench and production tests.

    import trevalon
    with trevalon.open(sim=True) as board:
        print(board.detect())

    with trevalon.open(replay="run.pcap") as board:   # a capture as the board
        print(board.detect())

A failed board call raises BoardError with the result code and the result line's text; a
value out of its field's range raises ValueError naming the field, and nothing is sent. On a
replayed capture, a request the capture does not hold raises ReplayError (a BoardError).
Bytes go in and come out as ``bytes``. A Board may be used from several threads: its calls
run one at a time, each transfer with the GIL released.
"""

from __future__ import annotations

import contextlib
import json
import time
from dataclasses import dataclass
from typing import Iterator, Optional, Sequence

from ._errors import BoardError, BoardStateError, ReplayError, UnusedRecordsWarning, VerifyError
from ._records import Counter, DefRecord, LayoutCounts, MapOperation, PwmChannel, WdgRecord
from ._trevalon import MonitorRun as _MonitorRun
from ._trevalon import feature_commands as _feature_commands
from ._trevalon import monitor_interval_ms as _monitor_interval_ms
from ._trevalon import result_text as _result_text
from ._trevalon import Session as _Session

__all__ = [
    "Board",
    "BoardInfo",
    "BoardError",
    "BoardStateError",
    "Counter",
    "DefRecord",
    "Descriptor",
    "DetectionReport",
    "Eeprom",
    "LayoutCounts",
    "MapOperation",
    "PwmChannel",
    "Replay",
    "ReplayError",
    "Sample",
    "UnusedRecordsWarning",
    "VerifyError",
    "WdgRecord",
    "boards",
    "feature_commands",
    "open",
]


# A monitor ends, as the command line's does, only when the board is gone.
_BOARD_GONE = 1167
_BOARD_GONE_TEXT = _result_text(_BOARD_GONE)
# The monitor's interval in milliseconds, as trevalon-cli monitor --interval takes it.
_MONITOR_INTERVAL_MS = _monitor_interval_ms()


@dataclass(frozen=True)
class DetectionReport:
    """What the card detection found; printed, it is the detection memo's report."""

    mask: int
    product_id: int
    name: str
    product_word: int
    identity: bytes
    compatible: bool
    dio_byte_count: int
    counter_block_count: int
    report: list[str]

    def __str__(self) -> str:
        return "\n".join(self.report)


@dataclass(frozen=True)
class Descriptor:
    """The board's PNP descriptor: the size of each part of its I/O record, its firmware
    revision and its feature limits."""

    rev_minor: int
    rev_major: int
    adc_bytes: int
    dio_con_bytes: int
    dio_bytes: int
    ctr_blocks: int
    dac_words: int
    deb_support: int
    latch_support: int
    pwm_max_channels: int
    map_max_ops: int
    map_max_src_idx: int
    map_max_dst_idx: int


@dataclass(frozen=True)
class Sample:
    """One monitor sample: each group read, or None for a group not asked for or whose read
    failed.

    ``ms`` is the time since the monitor started; ``latched`` holds the raw, latched low and
    latched high bytes; ``counters`` three readings per counter block, block after block.
    ``codes`` holds each group's result code ("dio", "latched", "debounced", "counters"): 0
    for a group read or not asked for, otherwise why its read failed (38 for a reply shorter
    than asked).
    """

    ms: float
    dio: Optional[bytes]
    latched: Optional[tuple[bytes, bytes, bytes]]
    debounced: Optional[bytes]
    counters: Optional[list[int]]
    codes: dict[str, int]

    @property
    def failed(self) -> dict[str, int]:
        """The groups whose read failed, with their codes."""
        return {group: code for group, code in self.codes.items() if code}


@dataclass(frozen=True)
class BoardInfo:
    """A board on the bus, as the bus describes it."""

    index: int
    product_id: int
    name: str
    place: str
    open_result: int
    dio_byte_count: int
    counter_block_count: int


class Eeprom:
    """The board's EEPROM (8 KiB), byte-addressed."""

    def __init__(self, session: _Session) -> None:
        self._session = session

    def read(self, addr: int, n: int = 1) -> bytes:
        """n bytes from addr on, in as many requests as the transport needs; a reply shorter
        than asked raises BoardError with code 38."""
        return self._session.eeprom_read(addr, n)

    def write(self, addr: int, data: bytes, verify: bool = True) -> None:
        """Writes data byte by byte from addr on; with verify, reads it back and raises
        VerifyError naming the first address that reads back otherwise."""
        self._session.eeprom_write(addr, bytes(data), verify)

    def dump(self, table: str) -> bytes:
        """The "user" area's 32 bytes, or the "def" table stored in EEPROM, length byte
        first."""
        return self._session.eeprom_dump(table)


class Replay:
    """What the replay of a capture has found so far, and the clock the board's pauses run on.

    ``problem`` is empty until the run asks a request the capture does not hold, which ends
    the replay (the call raised ReplayError with the same text). ``differences`` holds one
    line per request whose data sent differs from the recorded data (the recorded result was
    still given); ``unused`` one line per record not asked for, as `trace show` names it:
    ``record 5 (IN request A2 value 1E00 index 1E00 length 8 [eeprom_read])``.
    """

    def __init__(self, session: _Session) -> None:
        self._session = session

    @property
    def problem(self) -> str:
        """Why the replay ended, or empty."""
        return self._session.replay_problem()

    @property
    def differences(self) -> list[str]:
        """The requests whose data sent differs from the capture's, one line each."""
        return self._session.replay_differences()

    @property
    def unused(self) -> list[str]:
        """The capture's records never asked for, one line each."""
        return self._session.replay_unused()

    def advance(self, seconds: float) -> None:
        """Moves the replay's clock on. It stands still otherwise, so a board that timed out in
        the capture is left alone (each call failing at once with 121) until the pause the
        library gives it has passed on this clock: 1 s after a first time-out."""
        self._session.replay_advance(float(seconds))


class Board:
    """One board. A context manager: leaving it closes the board, which saves the state of
    a simulated board opened with board_state."""

    def __init__(self, session: _Session) -> None:
        self._session = session
        self.eeprom = Eeprom(session)
        self._replay = Replay(session) if session.replaying else None

    # ---- Life ----

    def close(self) -> None:
        """Ends any trace and saves the board state; later calls raise RuntimeError."""
        self._session.close()

    @property
    def closed(self) -> bool:
        """Whether close() was called."""
        return self._session.closed

    @property
    def simulated(self) -> bool:
        """Whether the board is the simulated one."""
        return self._session.simulated

    @property
    def replay(self) -> Optional[Replay]:
        """What the replay found, when the board is a replayed capture; otherwise None."""
        return self._replay

    def __enter__(self) -> "Board":
        return self

    def __exit__(self, *exc_info: object) -> None:
        self.close()

    # ---- Detection and the configuration data ----

    def detect(self) -> DetectionReport:
        """Looks for the one board and reads its product word and firmware identity; raises
        BoardError when no board or several boards answer."""
        return DetectionReport(**self._session.detect())

    def descriptor(self) -> Descriptor:
        """The PNP descriptor; BoardError when the read fails or the table is empty."""
        return Descriptor(**self._session.descriptor())

    def def_record(self) -> DefRecord:
        """The DEF record in the board's RAM, laid out by its descriptor; a record shorter
        than its length byte says raises BoardError with code 38."""
        return DefRecord.from_dict(json.loads(self._session.record_json(False)))

    def write_def(self, record: DefRecord) -> None:
        """Loads the record's DEF image into the board's RAM. A record of another layout or
        with a value out of range or beyond the board's limits raises ValueError naming the
        field, and nothing is written."""
        self._session.write_record_json(json.dumps(record.to_dict()), False)

    def wdg_record(self) -> WdgRecord:
        """The WDG image of the DEF record in the board's RAM."""
        return WdgRecord.from_dict(json.loads(self._session.record_json(True)))

    def write_wdg(self, record: WdgRecord) -> None:
        """Loads the WDG image into the board's RAM, refused as write_def refuses."""
        self._session.write_record_json(json.dumps(record.to_dict()), True)

    # ---- Any vendor request ----

    def vendor_read(self, request: int, value: int, index: int, length: int) -> bytes:
        """A vendor read of up to length bytes: what arrived."""
        return self._session.vendor_read(request, value, index, length)

    def vendor_write(self, request: int, value: int, index: int, data: bytes = b"") -> None:
        """A vendor write of data."""
        self._session.vendor_write(request, value, index, bytes(data))

    # ---- Feature commands ----

    def feature(self, name: str, *values: int) -> None:
        """Any command of the feature table by its command-line name ("latch", "deb", "tick",
        "pwm-tick", "map-tick", "store", "restore"), one value per field; feature_commands()
        lists them."""
        self._session.send_feature(name, [int(v) for v in values])

    def write_setup_into_eeprom(self) -> None:
        """Commits the setup in RAM to the EEPROM (Write Setup Into EEPROM (DEF))."""
        self.feature("store")

    def restore_factory_defaults(self) -> None:
        """Restore Factory Defaults (DEF)."""
        self.feature("restore")

    def configure_latch(self, tick: int) -> None:
        """The LATCH tick divisor, 0-255."""
        self.feature("latch", tick)

    def configure_deb(self, tick: int, time: int) -> None:
        """The DEB tick divisor and time constant, 0-255 each."""
        self.feature("deb", tick, time)

    def set_global_tick(self, divisor: int) -> None:
        """The global tick divisor, 0-65535 (0x0000-0xFFFF). 0 stops the global tick (the DEF
        record then reads it as disabled); otherwise the tick runs at 12 MHz / (65535 -
        divisor), from 0x0001 (183 Hz) to 0xFB4F (10 kHz) being the useful range."""
        self.feature("tick", divisor)

    def set_pwm_tick(self, tick: int) -> None:
        """The PWM tick divisor alone, 0-255."""
        self.feature("pwm-tick", tick)

    def set_map_tick(self, tick: int) -> None:
        """The MAP tick divisor alone, 0-255."""
        self.feature("map-tick", tick)

    def configure_pwm(self, tick: int, rows: Sequence[tuple[int, int, bool]]) -> list[str]:
        """The PWM table: tick 0-255 and up to 8 rows of (bit index 0-127, duty cycle 0-255,
        inverted), the count in use being the number of rows. Within that, the board's own
        limits: at most its PWMMaxChannels rows, a bit index up to its last DIO bit; beyond
        them ValueError names the limit, and nothing is sent. The board's descriptor is read
        for them once (again after a board came or went). Returns the lines that describe
        what was sent."""
        return self._session.configure_pwm(tick, [tuple(r) for r in rows])

    def configure_map(self, tick: int, rows: Sequence[tuple[int, int, bool]]) -> list[str]:
        """The MAP table: tick 0-255 and up to 32 rows of (source bit 0-255, destination bit
        0-127, inverted), the count in use being the number of rows. Within that, the board's
        own limits (its MAPMaxOps, MAPMaxSrcIdx and MAPMaxDstIdx), refused as configure_pwm
        refuses them. Returns the lines that describe it."""
        return self._session.configure_map(tick, [tuple(r) for r in rows])

    # ---- Live monitor ----

    def monitor(
        self,
        count: Optional[int] = None,
        interval_ms: float = 100,
        *,
        dio: bool = True,
        latched: bool = False,
        debounced: bool = False,
        counters: bool = True,
    ) -> Iterator[Sample]:
        """Samples the groups asked for every interval_ms, count times (without end when
        None), keeping to the times however long a sample takes. A group whose read fails is
        None in its sample, with its code in Sample.codes, and the samples go on; a board that
        is gone (1167) raises BoardError and ends them. interval_ms is 1 to 3600000, as
        `trevalon-cli monitor --interval` takes it; beyond that, ValueError names the range."""
        if count is not None and count < 0:
            raise ValueError(f"count: {count} is below 0")
        least, greatest = _MONITOR_INTERVAL_MS
        if not least <= interval_ms <= greatest:
            raise ValueError(f"interval_ms: {interval_ms} is out of range ({least} to {greatest})")
        return self._samples(count, interval_ms / 1000, dio, latched, debounced, counters)

    def _samples(self, count, interval, dio, latched, debounced, counters) -> Iterator[Sample]:
        run = _MonitorRun(self._session, dio, latched, debounced, counters)
        start = time.monotonic()
        n = 0
        while count is None or n < count:
            delay = start + n * interval - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            ms = (time.monotonic() - start) * 1000
            sample = Sample(ms, *run.sample())
            if _BOARD_GONE in sample.codes.values():
                raise BoardError(_BOARD_GONE, _BOARD_GONE_TEXT, "the board is gone")
            yield sample
            n += 1

    # ---- Counter tools ----
    #
    # A block beyond the board's counter blocks raises ValueError naming the board's count,
    # and nothing is sent; the count comes from the board's descriptor, read as configure_pwm
    # reads it.

    def start_output_frequency(self, hz: float, block: int = 0) -> float:
        """Starts a frequency output on the block; returns the frequency the board's clock
        gives."""
        return self._session.start_output_frequency(block, float(hz))

    def load_counter(self, block: int, counter: int, mode: int, value: int) -> None:
        """Sets a counter's mode (0-5) and load value (0-65535); counter is 0-2."""
        self._session.load_counter(block, counter, mode, value)

    def set_counter_mode(self, block: int, counter: int, mode: int) -> None:
        """Sets a counter's mode (0-5) only."""
        self._session.load_counter(block, counter, mode, None)

    def read_counters(self) -> list[int]:
        """Every counter's reading, three per block."""
        return self._session.read_counters()

    # ---- Traces ----

    @contextlib.contextmanager
    def trace(self, path: str) -> Iterator[str]:
        """Streams every transfer made inside the block into a capture file at path, which
        Wireshark and `trevalon-cli trace show` read, and open(replay=path) replays when the
        trace began before the board's first call (the board's enumeration comes first in
        it). Yields the path."""
        self._session.start_trace(str(path))
        try:
            yield str(path)
        finally:
            problem = self._session.stop_trace()
            if problem:
                raise OSError(f"the trace {path} is incomplete: {problem}")

    # ---- The simulated bus's faults, for tests ----

    def sim_fail_request(self, request: int, code: int, passing: int = 0) -> None:
        """Simulated board only: every transfer with this bRequest fails with code, after the
        first `passing` of them."""
        self._session.sim_fail_request(request, code, passing)

    def sim_cap_reply(self, request: int, max_bytes: int, passing: int = 0) -> None:
        """Simulated board only: replies to this bRequest deliver at most max_bytes."""
        self._session.sim_cap_reply(request, max_bytes, passing)

    def sim_stop_answering(self, ms: int) -> None:
        """Simulated board only: every transfer waits ms and then fails with the time-out's
        code, as on a hung board."""
        self._session.sim_stop_answering(ms)

    def sim_clear_faults(self) -> None:
        """Simulated board only: ends every injected fault."""
        self._session.sim_clear_faults()


def feature_commands() -> list[tuple[str, list[tuple[str, int]]]]:
    """Every command Board.feature() takes: its name and its fields, each with its largest
    value."""
    return _feature_commands()


def open(
    *,
    sim: bool = False,
    board_state: Optional[str] = None,
    vendor: Optional[int] = None,
    board: Optional[int] = None,
    replay: Optional[str] = None,
    replay_mode: str = "in_order",
) -> Board:
    """Opens a board: the simulated one (sim=True), a simulated one whose state is kept in the
    file board_state (taken up now if the file exists, saved when the board is closed), or a
    real one on USB with the vendor id (the build's when None), board being its index on the
    bus when several are attached.

    replay="run.pcap" opens the boards of a capture (made by Board.trace() or `trevalon-cli
    --trace`) instead: each request is answered from it with the recorded data and result,
    matched on direction, request, value, index and length, in the capture's order
    (replay_mode="in_order"), or, with replay_mode="poll", each request the next of its own
    kind, its last answer given again once the capture holds no more (a monitor on a short
    capture). A request the capture does not hold raises ReplayError and ends the replay;
    Board.replay tells what it found. board picks one of a capture of several boards. replay
    goes with none of sim, board_state and vendor (ValueError); a capture that cannot be read
    raises OSError with the reason."""
    return Board(
        _Session(
            sim,
            str(board_state) if board_state else "",
            vendor,
            board,
            str(replay) if replay else "",
            replay_mode,
        )
    )


def boards(*, sim: bool = False, vendor: Optional[int] = None) -> list[BoardInfo]:
    """Every board on the bus, as the bus describes it."""
    session = _Session(sim, "", vendor, None)
    try:
        return [BoardInfo(index=n, **b) for n, b in enumerate(session.boards())]
    finally:
        session.close()
