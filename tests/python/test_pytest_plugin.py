"""The pytest plugin, run on tests of its own in a separate pytest."""

import json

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
    result.stderr.fnmatch_lines(["*--trevalon-board: serial is not sim, state:FILE, usb or usb:N"])
