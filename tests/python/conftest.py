"""What the package's tests share: trevalon-cli as a process, and capture files read back."""

import json
import os
import struct
import subprocess
from pathlib import Path

import pytest

CLI = os.environ.get("TREVALON_CLI", "trevalon-cli")


def run_cli(*args: str, check: bool = True) -> subprocess.CompletedProcess:
    """trevalon-cli with args, its output as text."""
    done = subprocess.run([CLI, *args], capture_output=True, text=True, timeout=60)
    if check and done.returncode != 0:
        raise AssertionError(f"trevalon-cli {' '.join(args)}: {done.returncode}\n{done.stderr}")
    return done


def cli_json(*args: str):
    return json.loads(run_cli("--json", *args).stdout)


def captured_transfers(path: Path) -> int:
    """How many packets a capture file holds (a transfer is a submission and a completion)."""
    data = Path(path).read_bytes()
    assert len(data) >= 24, "not a capture file"
    count, at = 0, 24
    while at < len(data):
        (length,) = struct.unpack_from("<I", data, at + 8)
        at += 16 + length
        count += 1
    assert at == len(data), "the capture file ends inside a packet"
    return count


@pytest.fixture
def state_file(tmp_path: Path) -> Path:
    """Where a simulated board keeps its state for a test."""
    return tmp_path / "board.json"
