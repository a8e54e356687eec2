"""Captures replayed as the board: the same results, and what a changed run did to the replay."""

import json
import os
import re
import time
from pathlib import Path

import pytest

import trevalon
from conftest import run_cli

SOURCE = Path(os.environ.get("TREVALON_SOURCE_DIR", Path(__file__).parents[2]))
CAPTURES = SOURCE / "tests" / "captures"


def readings(board):
    """What the recorded run reads: the descriptor, the DEF record and EEPROM bytes."""
    return board.descriptor(), board.def_record(), board.eeprom.read(0x1E00, 8)


@pytest.fixture
def capture(tmp_path):
    """A run on the simulated board traced by the package, and what it read."""
    path = tmp_path / "run.pcap"
    with trevalon.open(sim=True) as board, board.trace(path):
        read = readings(board)
        board.eeprom.write(0x1E10, b"\x01", verify=False)
    return path, read


def findings(board):
    return board.replay.problem, board.replay.differences, board.replay.unused


def test_a_traced_run_replays_to_the_same_results(capture):
    path, recorded = capture
    with trevalon.open(replay=path) as board:
        assert not board.simulated
        assert readings(board) == recorded
        board.eeprom.write(0x1E10, b"\x01", verify=False)
        assert findings(board) == ("", [], [])


def test_a_run_of_the_command_line_replays_to_its_output(tmp_path):
    path = tmp_path / "cli.pcap"
    printed = json.loads(run_cli("--sim", "--trace", str(path), "def", "read").stdout)
    with trevalon.open(replay=path) as board:
        assert board.def_record().to_dict() == printed
        assert findings(board) == ("", [], [])


def test_a_changed_run_is_named_where_it_leaves_the_capture(capture):
    path, _ = capture
    write = "record 12 (OUT request A2 value 1E10 index 1E10 length 1 [eeprom_write])"
    with trevalon.open(replay=path) as board:
        board.descriptor()
        board.def_record()
        with pytest.raises(trevalon.ReplayError) as raised:
            board.eeprom.read(0x1E00, 4)
        problem = (f"{path}: the run asked IN request A2 value 1E00 index 1E00 length 4 "
                   "[eeprom_read], which the capture does not hold after record 10 (IN request 3C "
                   "value 0000 index 0000 length 141 [def_record_read])")
        assert str(raised.value) == problem
        assert isinstance(raised.value, trevalon.BoardError) and raised.value.code == 1168
        # The replay has ended: what the capture does hold is not answered any more.
        with pytest.raises(trevalon.ReplayError, match="length 4"):
            board.eeprom.read(0x1E00, 8)
        assert findings(board) == (problem, [], [
            "record 11 (IN request A2 value 1E00 index 1E00 length 8 [eeprom_read])", write])

    with trevalon.open(replay=path) as board:
        readings(board)
        board.eeprom.write(0x1E10, b"\x02", verify=False)  # the recorded result still given
        assert findings(board) == ("", [f"{write}: sent 02, recorded 01"], [])

    with trevalon.open(replay=path) as board:
        board.descriptor()
        board.def_record()
        assert findings(board) == ("", [], [
            "record 11 (IN request A2 value 1E00 index 1E00 length 8 [eeprom_read])", write])


def groups(samples):
    return [(sample.dio, sample.counters, sample.codes) for sample in samples]


def test_a_monitor_runs_on_a_short_capture_in_poll_mode(tmp_path):
    path = tmp_path / "monitor.pcap"
    with trevalon.open(sim=True) as board, board.trace(path):
        recorded = groups(board.monitor(count=3, interval_ms=1))
    with trevalon.open(replay=path, replay_mode="poll") as board:
        assert groups(board.monitor(count=6, interval_ms=1)) == recorded + 3 * recorded[-1:]
        assert findings(board) == ("", [], [])
    with trevalon.open(replay=path) as board:
        samples = board.monitor(count=6, interval_ms=1)
        assert groups(next(samples) for _ in range(3)) == recorded
        with pytest.raises(trevalon.ReplayError, match="request 10 .* after record"):
            next(samples)


# The project's regression captures, made by the window on the simulated board with a fault
# injected, give the texts the command line gives for them, and leave nothing unasked.
def test_the_regression_captures_replay_with_their_exact_texts():
    with trevalon.open(replay=CAPTURES / "short-pnp-descriptor.pcap") as board:
        with pytest.raises(trevalon.BoardError) as raised:
            board.def_record()
        assert type(raised.value) is trevalon.BoardError
        assert raised.value.text == "38: The device sent fewer bytes than it announced."
        assert findings(board) == ("", [], [])

    with trevalon.open(replay=CAPTURES / "incompatible-firmware.pcap") as board:
        report = board.detect()
        assert not report.compatible
        assert str(report) == (
            "[0000] USB-DIO-32 [8032]\nincompatible firmware detected /@8000 = 02 00 01/\n"
            "do not use most of this program or you'll experience lockups and other errors.")
        assert findings(board) == ("", [], [])


def test_a_recorded_time_out_leaves_the_board_alone_until_the_replay_clock_moves(tmp_path):
    path = tmp_path / "hung.pcap"
    with trevalon.open(sim=True) as board, board.trace(path):
        board.eeprom.read(0x10)
        board.sim_stop_answering(5)
        with pytest.raises(trevalon.BoardError, match="^121"):
            board.eeprom.read(0x11)
        board.sim_clear_faults()
        # Left alone for a second: the tries in between ask nothing, so the trace lacks them.
        deadline = time.monotonic() + 10
        while True:
            try:
                after = board.eeprom.read(0x12)
                break
            except trevalon.BoardError as error:
                assert error.code == 121 and time.monotonic() < deadline
                time.sleep(0.02)

    with trevalon.open(replay=path) as board:
        board.eeprom.read(0x10)
        for _ in range(2):
            with pytest.raises(trevalon.BoardError, match="^121"):
                board.eeprom.read(0x11)
        # A replay's second is as long as the test says, never the wall clock's.
        board.replay.advance(0.5)
        with pytest.raises(trevalon.BoardError, match="^121"):
            board.eeprom.read(0x12)
        board.replay.advance(0.5)
        assert board.eeprom.read(0x12) == after
        with pytest.raises(ValueError, match=r"^seconds: -1\.0+ is out of range \(0 to 86400\)"):
            board.replay.advance(-1)
        assert findings(board) == ("", [], [])


def test_a_replay_is_opened_only_as_asked(tmp_path, capture):
    path, _ = capture
    refused = [
        ({"sim": True}, "sim"),
        ({"board_state": str(tmp_path / "board.json"), "vendor": 0x1234}, "board_state, vendor"),
    ]
    for others, names in refused:
        with pytest.raises(ValueError) as raised:
            trevalon.open(replay=path, **others)
        assert str(raised.value) == (
            f"replay: the capture stands for the board, so it does not go with {names}")
    assert not (tmp_path / "board.json").exists()
    with pytest.raises(ValueError, match='^replay_mode: poll-all is neither "in_order" nor "poll"'):
        trevalon.open(replay=path, replay_mode="poll-all")

    missing = tmp_path / "missing.pcap"
    with pytest.raises(OSError, match=f"^replay: Cannot read {re.escape(str(missing))}: No such file"):
        trevalon.open(replay=missing)
    not_a_capture = tmp_path / "record.json"
    not_a_capture.write_text("{}\n")
    with pytest.raises(OSError, match=f"^replay: {re.escape(str(not_a_capture))}: "):
        trevalon.open(replay=not_a_capture)
    with pytest.raises(RuntimeError, match="^there is no board 1; 1 in the capture$"):
        trevalon.open(replay=path, board=1)
    with trevalon.open(sim=True) as board:
        assert board.replay is None


def test_a_capture_of_several_boards_replays_the_board_picked(tmp_path):
    path = tmp_path / "two.pcap"
    printed = run_cli("--sim", "--sim-boards", "2", "--board", "1", "--trace", str(path),
                      "--json", "eeprom", "read", "0x10", "2").stdout
    with pytest.raises(RuntimeError, match="^several boards are in the capture; pick one with"):
        trevalon.open(replay=path)
    with trevalon.open(replay=path, board=1) as board:
        assert board.eeprom.read(0x10, 2).hex(" ").upper() == json.loads(printed)["bytes"]
        assert findings(board) == ("", [], [])
