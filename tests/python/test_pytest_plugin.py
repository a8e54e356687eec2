"""The pytest plugin, run on tests of its own in a separate pytest."""

import json

import trevalon

from conftest import captured_transfers, run_cli

PRODUCTION_TESTS = """
import pytest

def test_passes(board_trace):
    assert board_trace.detect().compatible

def test_fails(board_trace):
    board_trace.eeprom.read(0x10, 2)
    assert False, "made to fail"

@pytest.mark.real_board
def test_on_hardware(board):
    raise AssertionError("ran on the simulated board")

def test_state(board):
    assert board.simulated
    board.eeprom.write(0x20, b"\\x77")
"""


def run(pytester, *args):
    pytester.makepyfile(test_production=PRODUCTION_TESTS)
    return pytester.runpytest_subprocess("-p", "trevalon.pytest_plugin", "-p", "no:cacheprovider",
                                         "-rs", *args)


def test_a_failed_test_keeps_its_trace_and_names_it(pytester):
    traces = pytester.path / "traces"
    result = run(pytester, f"--trevalon-trace-dir={traces}")
    result.assert_outcomes(passed=2, failed=1, skipped=1)
    result.stdout.fnmatch_lines(["*trevalon trace*", "*the test's transfers: *test_fails.pcap"])
    result.stdout.fnmatch_lines(["*needs a real board*"])
    kept = sorted(p.name for p in traces.iterdir())
    assert kept == ["test_production.py_test_fails.pcap"]
    # The failed test's own transfers: the board's enumeration at its first call, then the read.
    lines = run_cli("trace", "show", str(traces / kept[0])).stdout.splitlines()
    assert [line for line in lines if "pnp" not in line and "get_descriptor" not in line] == [
        lines[-1]]
    assert "request A2  value 0010  index 0010  length 2" in lines[-1]
    assert captured_transfers(traces / kept[0]) == 2 * len(lines)


def test_the_board_comes_from_the_option(pytester):
    state = pytester.path / "board.json"
    result = run(pytester, f"--trevalon-board=state:{state}", "-k", "state")
    result.assert_outcomes(passed=1, deselected=3)
    eeprom_row = json.loads(state.read_text())["eeprom"][1]
    assert eeprom_row.split(" ")[0] == "77"

    result = run(pytester, "--trevalon-board=serial")
    assert result.ret != 0
    result.stderr.fnmatch_lines(["*--trevalon-board: serial is not sim, state:FILE, usb, usb:N, "
                                 "replay:FILE or replay-poll:FILE"])


REPLAYED_TESTS = """
import trevalon

def test_same(board):
    assert board.detect().compatible
    assert board.eeprom.read(0x10, 2) == {read!r}

def test_asks_less(board):
    assert board.detect().compatible

def test_carries_on_past_a_failed_call(board):
    board.detect()
    try:
        board.eeprom.read(0x20, 2)
    except trevalon.BoardError:
        pass

def test_monitors(board):
    assert len(list(board.monitor(count=5, interval_ms=1))) == 5
"""


def replay(pytester, board, *args):
    return pytester.runpytest_subprocess("-p", "trevalon.pytest_plugin", "-p", "no:cacheprovider",
                                         f"--trevalon-board={board}", *args)


def test_a_capture_replayed_by_the_option_fails_a_run_that_leaves_it(pytester):
    capture = pytester.path / "bench.pcap"
    with trevalon.open(sim=True) as bench, bench.trace(capture):
        bench.detect()
        read = bench.eeprom.read(0x10, 2)
    pytester.makepyfile(test_replayed=REPLAYED_TESTS.format(read=read))
    result = replay(pytester, f"replay:{capture}", "-k", "not monitors")
    result.assert_outcomes(passed=2, failed=1, deselected=1)
    result.stdout.fnmatch_lines(["*_ test_carries_on_past_a_failed_call _*"])
    assert (f"replay ended: {capture}: the run asked IN request A2 value 0020 index 0020 length 2 "
            "[eeprom_read], which the capture does not hold after record 6 (IN request A3 value "
            "8000 index 0001 length 3 [firmware_identity])") in result.stdout.lines
    result.stdout.fnmatch_lines([
        "*test_asks_less*",
        "*UnusedRecordsWarning: the capture holds records the test never asked for:",
        "*replay: never asked for: record 7 (IN request A2 value 0010 index 0010 length 2*"])
    assert "test_same" not in result.stdout.str().split("warnings summary")[1]

    strict = replay(pytester, f"replay:{capture}", "-k", "asks_less",
                    "-W", "error::trevalon.UnusedRecordsWarning")
    strict.assert_outcomes(passed=1, errors=1, deselected=3)

    # A monitor takes more samples than the capture holds only in poll mode.
    with trevalon.open(sim=True) as bench, bench.trace(capture):
        list(bench.monitor(count=2, interval_ms=1))
    for mode, outcome in (("replay", {"failed": 1}), ("replay-poll", {"passed": 1})):
        result = replay(pytester, f"{mode}:{capture}", "-k", "monitors")
        result.assert_outcomes(deselected=3, **outcome)
