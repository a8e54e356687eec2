"""The README's Python examples, run as they are written there."""

import os
import re
import subprocess
import sys
from pathlib import Path

from conftest import run_cli

README = Path(os.environ.get("TREVALON_SOURCE_DIR", Path(__file__).parents[2])) / "README.md"


def python_section() -> str:
    text = README.read_text()
    return text[text.index("## Python and pytest"):].split("\n## ", 1)[0]


def examples() -> list[str]:
    return re.findall(r"```python\n(.*?)```", python_section(), re.S)


def test_the_production_test_passes_on_the_simulated_board(pytester):
    section = python_section()
    pytester.makepyfile(test_production=examples()[0])
    (command,) = re.findall(r"^    PYTHONPATH=build/python /usr/bin/python3 -m pytest (.*)$",
                            section, re.M)
    result = pytester.runpytest_subprocess("-p", "no:cacheprovider", *command.split())
    result.assert_outcomes(passed=1)


def test_the_one_line_prints_the_detection_report():
    (code,) = re.findall(r'^    PYTHONPATH=build/python /usr/bin/python3 -c "(.*)"$',
                         python_section(), re.M)
    printed = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                             check=True).stdout
    assert printed == run_cli("--sim", "detect").stdout


def test_a_run_captured_at_the_bench_passes_its_replayed_test(pytester):
    # The bench's board is the simulated one here.
    (capture,) = re.findall(r"^    trevalon-cli (--trace fault.pcap .*) > expected.json$",
                            python_section(), re.M)
    expected = run_cli("--sim", *capture.split())
    (pytester.path / "expected.json").write_text(expected.stdout)
    pytester.makepyfile(test_fault=examples()[1])
    result = pytester.runpytest_subprocess("-p", "no:cacheprovider")
    result.assert_outcomes(passed=1)
