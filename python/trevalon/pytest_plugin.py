"""pytest fixtures for tests on a Trevalon board.

Load it with ``pytest -p trevalon.pytest_plugin`` (an installed package loads it by itself).

- ``board``: the board chosen with ``--trevalon-board``: ``sim`` (the default, the simulated
  board in its factory state), ``state:FILE`` (a simulated board whose state is kept in FILE),
  ``usb`` / ``usb:N`` (the one real board, or board N of the bus; ``--trevalon-vendor``
  gives the vendor id when the build has none), or ``replay:FILE`` / ``replay-poll:FILE``
  (the board of a capture, answering in the capture's order, or request by request for a
  monitor: ``trevalon.open(replay=FILE)``). Opened for each test, closed after it.
- On a replay, a test fails when its run asked a request the capture does not hold, even if
  the ReplayError was caught on the way; a test whose run left records of the capture unasked
  gets an UnusedRecordsWarning naming them (``-W error::trevalon.UnusedRecordsWarning`` makes
  that an error too).
- ``board_trace``: the board, with every transfer of the test streamed into a capture file of
  its own. The file is kept when the test fails, and the report names it; otherwise it is
  removed.
- ``@pytest.mark.real_board``: the test runs only on a real board (``usb``).
"""

from __future__ import annotations

import os
import re
import warnings
from pathlib import Path
from typing import Iterator

import pytest

import trevalon

_TRACE_KEY = pytest.StashKey[Path]()
_FAILED_KEY = pytest.StashKey[bool]()
_BOARD_KEY = pytest.StashKey[trevalon.Board]()


def pytest_addoption(parser: pytest.Parser) -> None:
    group = parser.getgroup("trevalon", "Trevalon boards")
    group.addoption(
        "--trevalon-board",
        default="sim",
        metavar="sim|state:FILE|usb[:N]|replay:FILE|replay-poll:FILE",
        help="The board the `board` fixture opens (default: sim, the simulated board)",
    )
    group.addoption(
        "--trevalon-vendor",
        default=None,
        metavar="HEX",
        help="The boards' USB vendor id, for usb when the build has none",
    )
    group.addoption(
        "--trevalon-trace-dir",
        default=None,
        metavar="DIR",
        help="Where board_trace keeps the traces of failed tests (default: each test's "
        "temporary folder)",
    )


def pytest_configure(config: pytest.Config) -> None:
    config.addinivalue_line(
        "markers", "real_board: runs only on a real board (--trevalon-board usb)"
    )
    _choice(config)  # a choice that is none fails the run before any test


def _choice(config: pytest.Config) -> dict:
    """The keyword arguments of trevalon.open() for --trevalon-board."""
    text = config.getoption("--trevalon-board")
    if text == "sim":
        return {"sim": True}
    if text.startswith("state:") and len(text) > len("state:"):
        return {"board_state": text[len("state:"):]}
    match = re.fullmatch(r"replay(-poll)?:(.+)", text)
    if match:
        return {"replay": match.group(2), "replay_mode": "poll" if match.group(1) else "in_order"}
    match = re.fullmatch(r"usb(?::(\d+))?", text)
    if match:
        vendor = config.getoption("--trevalon-vendor")
        choice: dict = {}
        if vendor is not None:
            choice["vendor"] = int(vendor, 16)
        if match.group(1) is not None:
            choice["board"] = int(match.group(1))
        return choice
    raise pytest.UsageError(
        f"--trevalon-board: {text} is not sim, state:FILE, usb, usb:N, replay:FILE or "
        "replay-poll:FILE"
    )


def _on_real_board(config: pytest.Config) -> bool:
    return not {"sim", "board_state", "replay"} & _choice(config).keys()


def pytest_runtest_setup(item: pytest.Item) -> None:
    if item.get_closest_marker("real_board") and not _on_real_board(item.config):
        pytest.skip("needs a real board: --trevalon-board usb")


@pytest.fixture
def board(request: pytest.FixtureRequest) -> Iterator[trevalon.Board]:
    """The board chosen with --trevalon-board, closed after the test."""
    opened = trevalon.open(**_choice(request.config))
    request.node.stash[_BOARD_KEY] = opened
    try:
        yield opened
        replay = opened.replay
        # Where the replay ended, the records after it are unasked as a matter of course.
        if replay is not None and not replay.problem and replay.unused:
            warnings.warn(
                trevalon.UnusedRecordsWarning(
                    "the capture holds records the test never asked for:\n"
                    + "\n".join(f"replay: never asked for: {record}" for record in replay.unused)
                )
            )
    finally:
        opened.close()


@pytest.fixture
def board_trace(
    request: pytest.FixtureRequest, board: trevalon.Board, tmp_path: Path
) -> Iterator[trevalon.Board]:
    """The board, its transfers during the test streamed into a capture file of the test's
    own, kept and named in the report when the test fails."""
    folder = request.config.getoption("--trevalon-trace-dir")
    if folder:
        name = re.sub(r"[^A-Za-z0-9_.-]+", "_", request.node.nodeid).strip("_")
        path = Path(folder) / f"{name}.pcap"
        path.parent.mkdir(parents=True, exist_ok=True)
    else:
        path = tmp_path / "transfers.pcap"
    request.node.stash[_TRACE_KEY] = path
    with board.trace(str(path)):
        yield board
    if not request.node.stash.get(_FAILED_KEY, False):
        os.unlink(path)


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item: pytest.Item, call: pytest.CallInfo) -> Iterator[None]:
    outcome = yield
    report = outcome.get_result()
    opened = item.stash.get(_BOARD_KEY, None)
    if report.when == "call" and opened is not None and opened.replay is not None:
        problem = opened.replay.problem
        if problem and report.passed:
            # The run left the capture: a program that takes a failed call in its stride
            # must not pass for it.
            report.outcome = "failed"
            report.longrepr = f"replay ended: {problem}"
        elif problem and not (call.excinfo and call.excinfo.errisinstance(trevalon.ReplayError)):
            report.sections.append(("trevalon replay", f"replay ended: {problem}"))
    path = item.stash.get(_TRACE_KEY, None)
    if path is not None and report.failed and report.when in ("setup", "call"):
        item.stash[_FAILED_KEY] = True
        report.sections.append(("trevalon trace", f"the test's transfers: {path}"))
