"""pytest fixtures for tests on a Trevalon board.

Load it with ``pytest -p trevalon.pytest_plugin`` (an installed package loads it by itself).

- ``board``: the board chosen with ``--trevalon-board``: ``sim`` (the default, the simulated
  board in its factory state), ``state:FILE`` (a simulated board whose state is kept in FILE)
  or ``usb`` / ``usb:N`` (the one real board, or board N of the bus; ``--trevalon-vendor``
  gives the vendor id when the build has none). Opened for each test, closed after it.
- ``board_trace``: the board, with every transfer of the test streamed into a capture file of
  its own. The file is kept when the test fails, and the report names it; otherwise it is
  removed.
- ``@pytest.mark.real_board``: the test runs only on a real board (``usb``).
"""

from __future__ import annotations

import os
import re
from pathlib import Path
from typing import Iterator

import pytest

import trevalon

_TRACE_KEY = pytest.StashKey[Path]()
_FAILED_KEY = pytest.StashKey[bool]()


def pytest_addoption(parser: pytest.Parser) -> None:
    group = parser.getgroup("trevalon", "Trevalon boards")
    group.addoption(
        "--trevalon-board",
        default="sim",
        metavar="sim|state:FILE|usb[:N]",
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
    match = re.fullmatch(r"usb(?::(\d+))?", text)
    if match:
        vendor = config.getoption("--trevalon-vendor")
        choice: dict = {}
        if vendor is not None:
            choice["vendor"] = int(vendor, 16)
        if match.group(1) is not None:
            choice["board"] = int(match.group(1))
        return choice
    raise pytest.UsageError(f"--trevalon-board: {text} is not sim, state:FILE, usb or usb:N")


def _on_real_board(config: pytest.Config) -> bool:
    return "sim" not in _choice(config) and "board_state" not in _choice(config)


def pytest_runtest_setup(item: pytest.Item) -> None:
    if item.get_closest_marker("real_board") and not _on_real_board(item.config):
        pytest.skip("needs a real board: --trevalon-board usb")


@pytest.fixture
def board(request: pytest.FixtureRequest) -> Iterator[trevalon.Board]:
    """The board chosen with --trevalon-board, closed after the test."""
    opened = trevalon.open(**_choice(request.config))
    try:
        yield opened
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
    path = item.stash.get(_TRACE_KEY, None)
    if path is not None and report.failed and report.when in ("setup", "call"):
        item.stash[_FAILED_KEY] = True
        report.sections.append(("trevalon trace", f"the test's transfers: {path}"))
