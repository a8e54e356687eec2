"""The package on the simulated board: every operation, its errors, threads and files."""

import dataclasses
import json
import threading
import time

import pytest

import trevalon
from conftest import captured_transfers, cli_json, run_cli


def test_detect_and_descriptor_agree_with_the_command_line(board):
    report = dataclasses.asdict(board.detect())
    cli = cli_json("--sim", "detect")
    assert report.pop("identity").hex(" ").upper() == cli.pop("identity")
    assert report == cli
    assert str(board.detect()) == "\n".join(cli["report"])

    pnp = cli_json("--sim", "pnp")
    del pnp["received"]
    assert dataclasses.asdict(board.descriptor()) == pnp


def test_eeprom_bytes_round_trip_and_dumps(board, tmp_path):
    board.eeprom.write(0x0100, b"\x3c\x01\xff")
    assert board.eeprom.read(0x0100, 3) == b"\x3c\x01\xff"
    with board.trace(tmp_path / "unverified.pcap") as trace:
        board.eeprom.write(0x1FFE, b"\x5a\xa5", verify=False)
    assert captured_transfers(trace) == 2 * 2  # the two writes, no read back
    assert board.eeprom.read(0x1FFE, 2) == b"\x5a\xa5"
    assert board.eeprom.dump("user") == bytes.fromhex(
        cli_json("--sim", "eeprom", "dump", "user")["bytes"])


def test_a_read_back_cut_short_fails_the_verified_write_with_38(board):
    # The read back delivers one byte of two; the writes themselves went through.
    board.sim_cap_reply(0xA2, 1)
    with pytest.raises(trevalon.BoardError) as raised:
        board.eeprom.write(0x0200, b"\x11\x22")
    assert raised.value.code == 38
    board.sim_clear_faults()
    assert board.eeprom.read(0x0200, 2) == b"\x11\x22"


def test_vendor_requests_in_and_out(board):
    # The PNP descriptor by hand: its length byte, then the thirteen bytes.
    reply = board.vendor_read(0x3F, 0, 0, 14)
    assert isinstance(reply, bytes) and len(reply) == 14 and reply[0] == 13
    assert reply[5] == board.descriptor().dio_bytes
    # An EEPROM write request, as the window's generic tool sends it.
    board.vendor_write(0xA2, 0x0010, 0x0010, b"\x3c")
    assert board.eeprom.read(0x0010) == b"\x3c"


def test_feature_commands_reach_the_record(board):
    board.set_global_tick(0x1234)
    board.configure_latch(0x1F)
    board.feature("deb", 0x0A, 0x10)
    lines = board.configure_pwm(200, [(3, 50, True), (0, 100, False)])
    assert lines[0] == "200"
    record = board.def_record()
    assert (record.global_tick_divisor, record.latch_tick_divisor, record.deb_tick_divisor,
            record.deb_time_constant) == ("1234", "1F", "0A", "10")
    assert (record.pwm_tick_divisor, record.pwm_count) == ("200", "2")
    assert record.pwm_channels[0] == trevalon.PwmChannel(bit_index="3", inverted=True,
                                                         duty_cycle="50")
    board.configure_map(150, [(2, 5, True)])
    record = board.def_record()
    assert record.map_count == "1"
    assert record.map_operations[0] == trevalon.MapOperation(source_bit="2", inverted=True,
                                                             destination_bit="5")
    board.restore_factory_defaults()
    assert board.def_record().global_tick_divisor != "1234"
    # A global tick of 0 stops it; the record that holds it is written back as read.
    board.set_global_tick(0)
    record = board.def_record()
    assert record.global_tick_divisor == "0000"
    board.write_def(record)
    assert board.def_record() == record


def test_monitor_samples_keep_their_times(board):
    samples = list(board.monitor(count=3, interval_ms=20, latched=True, debounced=True))
    assert len(samples) == 3
    # Each sample keeps to its time from the start, however late the one before it was.
    assert all(sample.ms >= 20 * n for n, sample in enumerate(samples))
    assert samples[-1].ms < 20 * 2 + 1000
    dio_bytes = board.detect().dio_byte_count
    for sample in samples:
        assert len(sample.dio) == dio_bytes and len(sample.debounced) == dio_bytes
        assert [len(group) for group in sample.latched] == [dio_bytes] * 3
        assert len(sample.counters) == 3 * board.detect().counter_block_count
        assert sample.codes == {"dio": 0, "latched": 0, "debounced": 0, "counters": 0}
    assert [s.latched for s in board.monitor(count=1, interval_ms=1)] == [None]


def test_a_failed_group_is_none_with_its_code_and_the_samples_go_on(board):
    # The latched read delivers one byte short, the debounced read fails, from the second
    # sample on; the DIO bytes and counters are read throughout.
    board.sim_cap_reply(0x14, 3 * board.detect().dio_byte_count - 1, passing=1)
    board.sim_fail_request(0x15, 31, passing=1)
    first, *rest = board.monitor(count=3, interval_ms=1, latched=True, debounced=True)
    assert first.failed == {} and first.latched is not None
    for sample in rest:
        assert (sample.latched, sample.debounced) == (None, None)
        assert sample.failed == {"latched": 38, "debounced": 31}
        assert sample.dio is not None and sample.counters is not None


def test_the_monitor_ends_with_board_error_when_the_board_is_gone(board):
    board.sim_fail_request(0x20, 1167, passing=2)
    samples = board.monitor(count=5, interval_ms=1)
    assert [s.failed for s in (next(samples), next(samples))] == [{}, {}]
    with pytest.raises(trevalon.BoardError) as raised:
        next(samples)
    assert (raised.value.code, raised.value.text) == (1167, "1167: The device is not connected.")


def test_counter_tools(board):
    assert board.start_output_frequency(1000) == pytest.approx(1000, rel=0.01)
    board.load_counter(0, 1, 2, 0x1234)
    board.set_counter_mode(0, 2, 5)
    readings = board.read_counters()
    assert len(readings) == 3 and all(0 <= r <= 0xFFFF for r in readings)


FAILING_CALLS = [
    ("vendor_read", 0xA3, lambda b: b.vendor_read(0xA3, 0x0F00, 0, 3)),
    ("vendor_write", 0x3C, lambda b: b.vendor_write(0x3C, 0, 0x23, b"\x00")),
    ("descriptor", 0x3F, lambda b: b.descriptor()),
    ("def_record", 0x3C, lambda b: b.def_record()),
    ("eeprom.read", 0xA2, lambda b: b.eeprom.read(0, 4)),
    ("eeprom.write", 0xA2, lambda b: b.eeprom.write(0, b"\x01")),
    ("configure_latch", 0x3C, lambda b: b.configure_latch(1)),
    ("wdg_record", 0x3C, lambda b: b.wdg_record()),
    ("read_counters", 0x20, lambda b: b.read_counters()),
    ("load_counter", 0x21, lambda b: b.load_counter(0, 0, 2, 5)),
    ("start_output_frequency", 0x23, lambda b: b.start_output_frequency(100)),
]


@pytest.mark.parametrize("name,request_code,call", FAILING_CALLS, ids=[c[0] for c in FAILING_CALLS])
@pytest.mark.parametrize("code,text", [(121, "121: The device did not answer in time."),
                                       (1167, "1167: The device is not connected.")])
def test_a_failed_call_raises_board_error_with_the_code(board, name, request_code, call, code,
                                                        text):
    board.sim_fail_request(request_code, code)
    with pytest.raises(trevalon.BoardError) as raised:
        call(board)
    assert (raised.value.code, raised.value.text) == (code, text)


@pytest.mark.parametrize("request_code,max_bytes", [
    (0x3F, 0),  # not even the descriptor's length byte
    (0x3F, 5),  # the descriptor cut short
    (0x3C, 0),  # not even the DEF record's length byte
    (0x3C, 10),  # the DEF record cut short
])
def test_a_table_cut_short_raises_board_error_38(board, request_code, max_bytes):
    board.sim_cap_reply(request_code, max_bytes)
    for call in (board.def_record, board.wdg_record):
        with pytest.raises(trevalon.BoardError) as raised:
            call()
        assert raised.value.code == 38


def test_an_eeprom_read_longer_than_a_transfer_is_split_and_a_short_piece_is_38(board):
    data = bytes(n % 251 for n in range(0x1800))
    board.eeprom.write(0x0100, data, verify=False)
    assert board.eeprom.read(0x0100, len(data)) == data
    board.sim_cap_reply(0xA2, 16)
    with pytest.raises(trevalon.BoardError) as raised:
        board.eeprom.read(0x0100, 17)
    assert raised.value.code == 38


# Each refusal names its field or the limit it meets.
BAD_VALUES = [
    (r"^addr", lambda b: b.eeprom.read(0x10000, 1)),
    (r"from 0x2000 go past the end of the EEPROM", lambda b: b.eeprom.read(0x2000, 1)),
    (r"2 bytes from 0x1FFF go past the end", lambda b: b.eeprom.read(0x1FFF, 2)),
    (r"^addr", lambda b: b.eeprom.write(-1, b"\x00")),
    (r"go past the end of the EEPROM", lambda b: b.eeprom.write(0x1FFF, b"\x00\x00")),
    (r"^data", lambda b: b.eeprom.write(0x1FFF, b"\x00\x00", verify=False)),
    (r"^data", lambda b: b.eeprom.write(0, b"")),
    (r"^request", lambda b: b.vendor_read(0x100, 0, 0, 1)),
    (r"^value", lambda b: b.vendor_write(0xA2, 0x10000, 0, b"")),
    (r"^index", lambda b: b.vendor_read(0x3F, 0, -1, 1)),
    (r"more than one request can read", lambda b: b.vendor_read(0x3F, 0, 0, 0x10000)),
    (r"more than one request can write", lambda b: b.vendor_write(0xA2, 0, 0, bytes(0x10000))),
    (r"latch tick 256 is out of range", lambda b: b.configure_latch(256)),
    (r"deb time 300 is out of range", lambda b: b.configure_deb(1, 300)),
    (r"tick divisor 65536 is out of range", lambda b: b.set_global_tick(0x10000)),
    (r"^tick", lambda b: b.set_pwm_tick(-1)),
    (r"deb takes 2 values, not 1", lambda b: b.feature("deb", 1)),
    (r"nothing is not a feature command", lambda b: b.feature("nothing")),
    (r"bit 128 is out of range", lambda b: b.configure_pwm(200, [(128, 5, False)])),
    (r"bit 128 is out of range", lambda b: b.configure_map(200, [(1, 128, False)])),
    (r"^duty_cycle", lambda b: b.configure_pwm(200, [(1, 256, False)])),
    (r"9 rows, but the table has room for 8", lambda b: b.configure_pwm(200, [(0, 0, False)] * 9)),
    (r"^counter", lambda b: b.load_counter(0, 3, 2, 5)),
    (r"^mode", lambda b: b.set_counter_mode(0, 0, 6)),
    (r"^value", lambda b: b.load_counter(0, 0, 2, 0x10000)),
    (r"frequency -1 Hz is out of range", lambda b: b.start_output_frequency(-1)),
    (r"^interval_ms", lambda b: b.monitor(count=1, interval_ms=0)),
    # As trevalon-cli's --vendor, 0 names no vendor: no bus is searched for it.
    (r"^vendor: 0 is not a USB vendor id \(1 to 0xFFFF\)", lambda b: trevalon.open(vendor=0)),
    (r"^vendor: 65536 is not a USB vendor id", lambda b: trevalon.boards(vendor=0x10000)),
]


@pytest.mark.parametrize("field,call", BAD_VALUES, ids=[str(n) for n in range(len(BAD_VALUES))])
def test_a_bad_value_raises_value_error_naming_the_field_and_sends_nothing(board, tmp_path,
                                                                           field, call):
    trace = tmp_path / "t.pcap"
    with board.trace(trace):
        with pytest.raises(ValueError, match=field):
            call(board)
    assert captured_transfers(trace) == 0


def test_a_record_that_does_not_fit_is_refused_naming_the_field(board, tmp_path):
    record = board.def_record()
    record.pwm_channels[1].duty_cycle = "256"
    wdg = board.wdg_record()
    wdg.wdg_dio[3] = "100"
    trace = tmp_path / "t.pcap"
    with board.trace(trace):
        with pytest.raises(ValueError, match=r"pwm_channels\[1\]\.duty_cycle: 256 is out of range"):
            board.write_def(record)
        with pytest.raises(ValueError, match=r"wdg_dio\[3\]: 100 is out of range"):
            board.write_wdg(wdg)
    # The descriptor is read to lay each record out; no write follows.
    assert captured_transfers(trace) == 2 * 4
    with pytest.raises(ValueError, match=r"descriptor\.dio_con_bytes is missing"):
        trevalon.DefRecord.from_dict({**record.to_dict(), "descriptor": {"adc_bytes": 2}})
    with pytest.raises(ValueError, match="latchEdit is not a field"):
        trevalon.DefRecord.from_dict({**record.to_dict(), "latchEdit": "1"})
    with pytest.raises(ValueError, match="wdg_seconds must be str"):
        trevalon.WdgRecord.from_dict({**wdg.to_dict(), "wdg_seconds": 5})


@pytest.mark.parametrize("kind,read,write", [
    (trevalon.DefRecord, "def_record", "write_def"),
    (trevalon.WdgRecord, "wdg_record", "write_wdg"),
])
def test_the_record_json_round_trips_with_the_command_line(state_file, tmp_path, kind, read,
                                                            write):
    group = "wdg" if kind is trevalon.WdgRecord else "def"
    with trevalon.open(board_state=state_file) as kept:
        kept.set_global_tick(0xFB40)
        kept.configure_latch(0x2B)
    # What the command line's `read` prints is the record's dict, key for key, in order.
    printed = run_cli("--board-state", str(state_file), group, "read").stdout
    record = kind.from_dict(json.loads(printed))
    assert json.dumps(record.to_dict(), indent=2) + "\n" == printed

    # A record changed in Python goes to the command line's `write`, and one changed for the
    # command line comes back through Python's write.
    record.wdg_seconds = "0030"
    record.wdg_counters[0][1].load = True
    record.wdg_counters[0][1].load_value = "1234"
    if kind is trevalon.DefRecord:
        assert (record.global_tick_divisor, record.latch_tick_divisor) == ("FB40", "2B")
        record.latch_tick_divisor = "2A"
        record.pwm_channels[0].inverted = True
    written = tmp_path / "record.json"
    written.write_text(json.dumps(record.to_dict()))
    run_cli("--board-state", str(state_file), group, "write", str(written))
    with trevalon.open(board_state=state_file) as kept:
        assert getattr(kept, read)() == record
        record.wdg_dio[0] = "5A"
        getattr(kept, write)(record)
    assert cli_json("--board-state", str(state_file), group, "read")["wdg_dio"][0] == "5A"


def test_a_board_state_is_saved_on_close_and_taken_up_on_open(state_file):
    with trevalon.open(board_state=state_file) as board:
        board.eeprom.read(0x0040)
    assert not state_file.exists()  # nothing changed, nothing written
    with trevalon.open(board_state=state_file) as board:
        board.eeprom.write(0x0040, b"\xa5")
    assert not state_file.with_suffix(".json.tmp").exists()
    assert cli_json("--board-state", str(state_file), "eeprom", "read", "0x40")["bytes"] == "A5"
    with trevalon.open(board_state=str(state_file)) as board:
        assert board.eeprom.read(0x0040) == b"\xa5"
    assert board.closed
    with pytest.raises(RuntimeError, match="closed"):
        board.eeprom.read(0)
    state_file.write_text("{}")
    with pytest.raises(trevalon.BoardStateError):
        trevalon.open(board_state=state_file)


def test_a_board_state_of_several_boards_keeps_the_others(state_file):
    def on_board(n, *args):
        return ("--sim-boards", "2", "--board-state", str(state_file), "--board", str(n), *args)

    run_cli(*on_board(1, "eeprom", "write", "0x42", "66"))
    with trevalon.open(board_state=state_file) as board:
        board.eeprom.write(0x0042, b"\x11")
    assert cli_json(*on_board(0, "eeprom", "read", "0x42"))["bytes"] == "11"
    assert cli_json(*on_board(1, "eeprom", "read", "0x42"))["bytes"] == "66"


def test_a_board_state_is_held_by_one_run_at_a_time(state_file):
    with trevalon.open(board_state=state_file) as board:
        board.eeprom.write(0x0041, b"\x5a")
        with pytest.raises(trevalon.BoardStateError, match="in use by another run"):
            trevalon.open(board_state=state_file)
        held = run_cli("--board-state", str(state_file), "eeprom", "read", "0x41", check=False)
        assert held.returncode == 1 and "in use by another run" in held.stderr
    assert cli_json("--board-state", str(state_file), "eeprom", "read", "0x41")["bytes"] == "5A"


def test_boards_and_a_board_by_index():
    (only,) = trevalon.boards(sim=True)
    assert (only.index, only.name, only.open_result) == (0, "USB-DIO-32", 0)
    with pytest.raises(RuntimeError, match="no board 1"):
        trevalon.open(sim=True, board=1).detect()


def shown_requests(trace) -> list[str]:
    """The request names `trevalon-cli trace show` gives the trace's transfers."""
    lines = run_cli("trace", "show", str(trace)).stdout.splitlines()
    return [line.rsplit("[", 1)[1].rstrip("]") for line in lines]


def test_a_trace_holds_the_transfers_the_cli_shows(board, tmp_path):
    trace = tmp_path / "run.pcap"
    with board.trace(trace) as path:
        board.eeprom.read(0x0010, 2)
        board.descriptor()
    assert path == str(trace)
    # The board's first call finds it, and that enumeration is traced too.
    assert shown_requests(trace) == ["get_descriptor", "get_descriptor", "pnp_descriptor_read",
                                     "pnp_descriptor_read", "eeprom_read",
                                     "pnp_descriptor_read", "pnp_descriptor_read"]
    assert captured_transfers(trace) == 2 * 7
    board.eeprom.read(0, 1)  # after the block: not traced
    assert captured_transfers(trace) == 2 * 7
    again = tmp_path / "again.pcap"
    with board.trace(again):
        board.eeprom.read(0x0010, 2)
    assert shown_requests(again) == ["eeprom_read"]


# Rows within the tables but beyond the simulated board's own descriptor (32 DIO bits, MAP
# bits 0 to 31): the package names the limit as trevalon-cli does.
BOARD_LIMITS = [
    ("PWM row 0 bit index: 40", lambda b: b.configure_pwm(200, [(40, 50, False)]),
     ["feature", "pwm", "200", "1", "40,50"], "(0 to 31, the last of the board's 32 DIO bits)"),
    ("PWM row 1 bit index: 32", lambda b: b.configure_pwm(200, [(0, 1, False), (32, 1, True)]),
     ["feature", "pwm", "200", "2", "0,1", "32,1,inverted"],
     "(0 to 31, the last of the board's 32 DIO bits)"),
    ("MAP row 0 destination bit: 32", lambda b: b.configure_map(200, [(0, 32, False)]),
     ["feature", "map", "200", "1", "0,32"], "(0 to 31, the board's MAPMaxDstIdx)"),
    ("MAP row 0 source bit: 32", lambda b: b.configure_map(200, [(32, 0, True)]),
     ["feature", "map", "200", "1", "32,0,inverted"], "(0 to 31, the board's MAPMaxSrcIdx)"),
]


@pytest.mark.parametrize("field,call,cli,limit", BOARD_LIMITS,
                         ids=[case[0] for case in BOARD_LIMITS])
def test_rows_beyond_the_boards_own_limits_are_refused_as_the_cli_refuses_them(
        board, tmp_path, field, call, cli, limit):
    refused = run_cli("--sim", *cli, check=False)
    assert refused.returncode == 2 and limit in refused.stderr
    board.detect()  # the board is found before the trace
    trace = tmp_path / "t.pcap"
    with board.trace(trace):
        for _ in range(2):
            with pytest.raises(ValueError) as raised:
                call(board)
            assert str(raised.value) == f"{field} is out of range {limit}"
    # Only the descriptor went over the wire, read once for both calls.
    assert shown_requests(trace) == ["pnp_descriptor_read", "pnp_descriptor_read"]


# A counter block beyond the simulated board's one, refused as trevalon-cli refuses it.
COUNTER_BLOCKS = [
    ("load_counter", lambda b: b.load_counter(1, 0, 3, 5), ["counter", "load", "1", "0", "3", "5"]),
    ("set_counter_mode", lambda b: b.set_counter_mode(1, 0, 3), ["counter", "mode", "1", "0", "3"]),
    ("start_output_frequency", lambda b: b.start_output_frequency(1000, block=1),
     ["counter", "frequency", "1000", "--block", "1"]),
]


@pytest.mark.parametrize("name,call,cli", COUNTER_BLOCKS, ids=[case[0] for case in COUNTER_BLOCKS])
def test_a_counter_block_the_board_has_not_is_refused_as_the_cli_refuses_it(board, tmp_path,
                                                                            name, call, cli):
    limit = "counter block: 1 is out of range (0 to 0, the board's 1 counter block)"
    refused = run_cli("--sim", *cli, check=False)
    assert refused.returncode == 2 and limit in refused.stderr
    board.detect()  # the board is found before the trace
    trace = tmp_path / "t.pcap"
    with board.trace(trace):
        for _ in range(2):
            with pytest.raises(ValueError) as raised:
                call(board)
            assert str(raised.value) == limit
        board.set_counter_mode(0, 0, 3)
    # The descriptor, read once; then the board's own block goes out.
    assert shown_requests(trace) == ["pnp_descriptor_read", "pnp_descriptor_read",
                                     "counter_mode"]


# The monitor's interval, as trevalon-cli monitor --interval takes it: 1 ms to an hour.
def test_a_monitor_interval_is_refused_beyond_the_command_lines_range(board):
    for interval in (0, 0.5, 3600001, float("nan")):
        with pytest.raises(ValueError,
                           match=r"^interval_ms: \S+ is out of range \(1 to 3600000\)$"):
            board.monitor(count=1, interval_ms=interval)
    refused = run_cli("--sim", "monitor", "--count", "1", "--interval", "3600001", check=False)
    assert refused.returncode == 2 and "(1 to 3600000)" in refused.stderr
    # Both ends go: the first sample is taken at once.
    for at_the_end in (1, 3600000):
        assert [s.codes["dio"] for s in board.monitor(count=1, interval_ms=at_the_end)] == [0]


def test_the_limits_descriptor_is_read_once_and_a_failed_read_is_an_error(board, tmp_path):
    board.detect()
    trace = tmp_path / "t.pcap"
    with board.trace(trace):
        board.sim_fail_request(0x3F, 31)
        with pytest.raises(trevalon.BoardError) as raised:
            board.configure_pwm(200, [(3, 50, False)])
        assert raised.value.code == 31
        board.sim_clear_faults()
        board.configure_pwm(200, [(31, 50, True)])
        board.configure_map(150, [(31, 31, True)])
        board.configure_pwm(100, [(3, 50, False)])
    # The failed read sent no table and kept nothing: the next call reads the descriptor.
    assert shown_requests(trace) == ["pnp_descriptor_read"] + ["pnp_descriptor_read"] * 2 + [
        "pwm_config", "map_config", "pwm_config"]


def test_a_trace_is_refused_on_a_planted_link(board, tmp_path):
    (tmp_path / "elsewhere.pcap").write_bytes(b"")
    (tmp_path / "run.pcap").symlink_to(tmp_path / "elsewhere.pcap")
    with pytest.raises(RuntimeError, match="link"):
        with board.trace(tmp_path / "run.pcap"):
            pass
    assert (tmp_path / "elsewhere.pcap").read_bytes() == b""


def test_a_transfer_lets_other_threads_run(board):
    # Every transfer of a hung board takes 300 ms: the other thread keeps running meanwhile.
    board.sim_stop_answering(300)
    ticks = []
    stop = threading.Event()

    def tick() -> None:
        while not stop.is_set():
            ticks.append(time.monotonic())
            time.sleep(0.001)

    ticker = threading.Thread(target=tick)
    ticker.start()
    started = time.monotonic()
    with pytest.raises(trevalon.BoardError) as raised:
        board.eeprom.read(0)
    stop.set()
    ticker.join()
    assert raised.value.code == 121
    assert time.monotonic() - started >= 0.3
    assert any(started + 0.05 < t < started + 0.25 for t in ticks)


def test_one_board_from_two_threads(board):
    failures = []

    def writer(base: int) -> None:
        try:
            for n in range(200):
                board.eeprom.write(base + n, bytes([n]), verify=False)
                assert board.eeprom.read(base + n) == bytes([n])
                board.descriptor()
        except Exception as error:  # reported by the main thread
            failures.append(error)

    threads = [threading.Thread(target=writer, args=(base,)) for base in (0x0400, 0x0800)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert failures == []
    assert board.eeprom.read(0x0400, 200) == bytes(range(200))
    assert board.eeprom.read(0x0800, 200) == bytes(range(200))


def test_traces_start_and_stop_while_another_thread_transfers(board, tmp_path):
    failures = []
    reads = 0
    done = threading.Event()

    def reader() -> None:
        nonlocal reads
        try:
            while not done.is_set():
                assert board.eeprom.read(0x1000, 0x1000)[0x0E00:0x0E04] == b"\x00\x01\x02\x03"
                reads += 1
        except Exception as error:  # reported by the main thread
            failures.append(error)

    thread = threading.Thread(target=reader)
    thread.start()
    try:
        for n in range(150):
            with board.trace(tmp_path / f"{n}.pcap"):
                # Each trace holds a read begun inside it, and ends while the other thread
                # goes on reading.
                wanted = reads + 2
                while reads < wanted and not failures:
                    time.sleep(0)
    finally:
        done.set()
        thread.join()
    assert failures == []
    # Each file holds whole transfers (a submission and a completion each), one read at least.
    packets = [captured_transfers(tmp_path / f"{n}.pcap") for n in range(150)]
    assert [c for c in packets if c < 2 or c % 2] == []
