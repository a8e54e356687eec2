"""Run by python_usb_tests on boards that umockdev emulates for libusb: the package over the
real USB stack, on the board picked with --trevalon-board usb:1 (product id 0DEF)."""

import pytest

import trevalon


@pytest.mark.real_board
def test_the_picked_board_answers(board):
    assert not board.simulated
    report = board.detect()
    assert (report.product_id, report.compatible) == (0x0DEF, True)
    board.eeprom.write(0x0123, b"\x5a\xa5")
    assert board.eeprom.read(0x0123, 2) == b"\x5a\xa5"
    assert board.vendor_read(0x3F, 0, 0, 14)[0] == 13


@pytest.mark.real_board
def test_the_bus_lists_both_boards(pytestconfig):
    vendor = int(pytestconfig.getoption("--trevalon-vendor"), 16)
    assert [b.product_id for b in trevalon.boards(vendor=vendor)] == [0x0ABC, 0x0DEF]


@pytest.mark.real_board
def test_no_board_is_taken_for_the_script_when_several_are_attached(pytestconfig):
    vendor = int(pytestconfig.getoption("--trevalon-vendor"), 16)
    with trevalon.open(vendor=vendor) as board:
        with pytest.raises(RuntimeError, match="several boards are attached; pick one with board=N"):
            board.vendor_write(0x3F, 0, 0)
