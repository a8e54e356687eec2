"""The package on the simulated board: every operation, its errors, threads and files."""

import json
import threading
import time

import pytest

import trevalon
from conftest import captured_transfers, cli_json, run_cli


def test_detect_and_descriptor_agree_with_the_command_line(board):
    report = board.detect()
    cli = cli_json("--sim", "detect")
    assert (report.mask, report.product_id, report.name, report.product_word) == (
        cli["mask"], cli["productId"], cli["name"], cli["productWord"])
    assert report.identity.hex(" ").upper() == cli["identity"]
    assert report.compatible and cli["compatible"]
    assert (report.dio_byte_count, report.counter_block_count) == (
        cli["dioByteCount"], cli["counterBlockCount"])
    assert str(report) == "\n".join(cli["report"])

    pnp = cli_json("--sim", "pnp")
    d = board.descriptor()
    assert (d.rev_minor, d.adc_bytes, d.dio_bytes, d.ctr_blocks, d.dac_words,
            d.pwm_max_channels, d.map_max_ops, d.map_max_dst_idx) == (
        pnp["RevMinor"], pnp["ADCBytes"], pnp["DIOBytes"], pnp["CTRBlocks"], pnp["DACWords"],
        pnp["PWMMaxChannels"], pnp["MAPMaxOps"], pnp["MAPMaxDstIdx"])


def test_eeprom_bytes_round_trip_and_dumps(board, tmp_path):
    board.eeprom.write(0x0100, b"\x3c\x01\xff")
    assert board.eeprom.read(0x0100, 3) == b"\x3c\x01\xff"
    with board.trace(tmp_path / "unverified.pcap") as trace:
        board.eeprom.write(0x1FFE, b"\x5a\xa5", verify=False)
    assert captured_transfers(trace) == 2 * 2  # the two writes, no read back
    assert board.eeprom.read(0x1FFE, 2) == b"\x5a\xa5"
    assert board.eeprom.dump("user") == bytes.fromhex(
        cli_json("--sim", "eeprom", "dump", "user")["bytes"])


def test_a_byte_that_reads_back_otherwise_names_its_address(board):
    # The read back delivers one byte of two: the second is not what was written.
    board.sim_cap_reply(0xA2, 1)
    with pytest.raises(trevalon.VerifyError) as raised:
        board.eeprom.write(0x0200, b"\x11\x22")
    assert raised.value.address == 0x0201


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
    board.configure_deb(0x0A, 0x10)
    lines = board.configure_pwm(200, [(3, 50, True), (0, 100, False)], 2)
    assert lines[0] == "200"
    record = board.def_record()
    assert (record.globalTickEdit, record.latchEdit, record.debTickEdit, record.debTimeEdit) == (
        "1234", "1F", "0A", "10")
    assert (record.pwmTickEdit, record.pwmCountEdit) == ("200", "2")
    assert record.PwmRows[0] == trevalon.BitRow(LeftEdit="3", InvertCheck=True, RightEdit="50")
    board.configure_map(150, [(2, 5, True)], 1)
    assert board.def_record().MapRows[0] == trevalon.BitRow(
        LeftEdit="2", InvertCheck=True, RightEdit="5")
    board.restore_factory_defaults()
    assert board.def_record().globalTickEdit != "1234"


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
    assert [s.latched for s in board.monitor(count=1, interval_ms=1)] == [None]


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
    ("monitor", 0x10, lambda b: next(b.monitor(count=1))),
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


def test_a_short_descriptor_raises_board_error(board):
    board.sim_cap_reply(0x3F, 0)
    with pytest.raises(trevalon.BoardError) as raised:
        board.def_record()
    assert raised.value.code == 31 and "PNP table is empty" in str(raised.value)


BAD_VALUES = [
    ("addr", lambda b: b.eeprom.read(0x2000, 1)),
    ("n", lambda b: b.eeprom.read(0x1FFF, 2)),
    ("addr", lambda b: b.eeprom.write(-1, b"\x00")),
    ("data", lambda b: b.eeprom.write(0x1FFF, b"\x00\x00")),
    ("data", lambda b: b.eeprom.write(0, b"")),
    ("request", lambda b: b.vendor_read(0x100, 0, 0, 1)),
    ("value", lambda b: b.vendor_write(0xA2, 0x10000, 0, b"")),
    ("index", lambda b: b.vendor_read(0x3F, 0, -1, 1)),
    ("length", lambda b: b.vendor_read(0x3F, 0, 0, 0x10000)),
    ("tick", lambda b: b.configure_latch(256)),
    ("time", lambda b: b.configure_deb(1, 300)),
    ("divisor", lambda b: b.set_global_tick(0x10000)),
    ("rows: bit", lambda b: b.configure_pwm(200, [(128, 5, False)], 1)),
    ("rows: destination", lambda b: b.configure_map(200, [(1, 128, False)], 1)),
    ("count", lambda b: b.configure_pwm(200, [], 9)),
    ("rows", lambda b: b.configure_pwm(200, [(0, 0, False)] * 9, 8)),
    ("counter", lambda b: b.load_counter(0, 3, 2, 5)),
    ("mode", lambda b: b.set_counter_mode(0, 0, 6)),
    ("value", lambda b: b.load_counter(0, 0, 2, 0x10000)),
    ("hz", lambda b: b.start_output_frequency(-1)),
    ("interval_ms", lambda b: b.monitor(count=1, interval_ms=0)),
]


@pytest.mark.parametrize("field,call", BAD_VALUES, ids=[f"{n}-{f}" for n, (f, _) in enumerate(BAD_VALUES)])
def test_a_bad_value_raises_value_error_naming_the_field_and_sends_nothing(board, tmp_path,
                                                                           field, call):
    trace = tmp_path / "t.pcap"
    with board.trace(trace):
        with pytest.raises(ValueError, match=f"^{field}"):
            call(board)
    assert captured_transfers(trace) == 0


def test_a_record_that_does_not_fit_is_refused_naming_the_field(board, tmp_path):
    record = board.def_record()
    record.PwmRows[1].RightEdit = "256"
    trace = tmp_path / "t.pcap"
    with board.trace(trace):
        with pytest.raises(ValueError, match=r"PwmRows\[1\]\.RightEdit"):
            board.write_def(record)
    # The descriptor is read to lay the record out; no write follows.
    assert captured_transfers(trace) == 4
    with pytest.raises(ValueError, match=r"descriptor\.DIOConBytes is missing"):
        trevalon.DefRecord.from_dict({**record.to_dict(), "descriptor": {"ADCBytes": 2}})
    with pytest.raises(ValueError, match="extraEdit is not a field"):
        trevalon.DefRecord.from_dict({**record.to_dict(), "extraEdit": "1"})


def test_the_def_record_json_round_trips_with_the_command_line(board, state_file, tmp_path):
    with trevalon.open(board_state=state_file) as kept:
        kept.set_global_tick(0xFB40)
    # What `def read` prints is the record's dict, key for key, in order.
    printed = run_cli("--board-state", str(state_file), "def", "read").stdout
    record = trevalon.DefRecord.from_dict(json.loads(printed))
    assert json.dumps(record.to_dict(), indent=2) + "\n" == printed
    assert record.globalTickEdit == "FB40"

    # A record changed in Python goes to `def write`, and one changed for the command line
    # comes back through write_def.
    record.latchEdit = "2A"
    record.PwmRows[0].InvertCheck = True
    written = tmp_path / "def.json"
    written.write_text(json.dumps(record.to_dict()))
    run_cli("--board-state", str(state_file), "def", "write", str(written))
    with trevalon.open(board_state=state_file) as kept:
        assert kept.def_record() == record
        record.mapTickEdit = "77"
        kept.write_def(record)
    assert cli_json("--board-state", str(state_file), "def", "read")["mapTickEdit"] == "77"


def test_a_board_state_is_saved_on_close_and_taken_up_on_open(state_file):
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


def test_boards_and_a_board_by_index():
    (only,) = trevalon.boards(sim=True)
    assert (only.index, only.name, only.open_result) == (0, "USB-DIO-32", 0)
    with pytest.raises(RuntimeError, match="no board 1"):
        trevalon.open(sim=True, board=1).detect()


def test_a_trace_holds_the_transfers_the_cli_shows(board, tmp_path):
    trace = tmp_path / "run.pcap"
    with board.trace(trace) as path:
        board.eeprom.read(0x0010, 2)
        board.descriptor()
    assert path == str(trace)
    assert captured_transfers(trace) == 2 * 3
    shown = run_cli("trace", "show", str(trace)).stdout.splitlines()
    assert len(shown) == 3 and "A2" in shown[0]
    board.eeprom.read(0, 1)  # after the block: not traced
    assert captured_transfers(trace) == 6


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
