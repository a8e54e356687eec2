/*
 * Stands in for the device library in tests: it logs each call and answers from values the test
 * has set beforehand. Every override first appends a Call to one shared list and then works out
 * its answer, so failed calls are in the list too. Scripted failures sit in two maps, one by
 * function name and one by request code, and the private lookups at the end turn them into result
 * codes, with 0 for success. A test sets replies and failures, runs the code under test, then
 * inspects calls or callsOf().
 */
#pragma once

#include "device/DeviceLibrary.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A device library that records every call and answers from a script: per request code a
// result code and reply bytes. Panel tests use it to see exactly what a handler sends.
class RecordingLibrary : public device::DeviceLibrary {
public:
    // One recorded call. Fields that a function has no use for keep their zeros, so a test can
    // compare whole groups of fields without special cases.
    struct Call {
        std::string function;
        std::uint8_t request = 0;
        std::uint16_t value = 0;
        std::uint16_t index = 0;
        std::uint32_t length = 0;       // bytes asked for (reads) or sent (writes)
        std::vector<std::uint8_t> data; // bytes sent
        std::uint32_t block = 0, counter = 0, controlWord = 0, loadValue = 0;
        double hz = 0;
    };
    // Fills in the fields of vendor requests. The counter functions set block, counter,
    // controlWord, loadValue or hz on the result themselves.
    static Call call(std::string function, std::uint8_t request = 0, std::uint16_t value = 0,
                     std::uint16_t index = 0, std::uint32_t length = 0,
                     std::vector<std::uint8_t> data = {}) {
        Call c;
        c.function = std::move(function);
        c.request = request;
        c.value = value;
        c.index = index;
        c.length = length;
        c.data = std::move(data);
        return c;
    }

    // Replies to reads of this request: each read delivers these bytes from the start, at
    // most as many as asked for.
    void reply(std::uint8_t request, std::vector<std::uint8_t> bytes) {
        // A second reply for the same request replaces the first; replies are not queued.
        replies[request] = std::move(bytes);
    }
    // Every call of this request (or of a named function) answers this code.
    void fail(std::uint8_t request, device::ResultCode code) { requestFailures[request] = code; }
    // A failure set by function name wins over one set by request code. Code 0 amounts to no
    // failure.
    void failFunction(const std::string& function, device::ResultCode code) {
        functionFailures[function] = code;
    }

    // In the order the calls were made, across all functions.
    std::vector<Call> calls;
    std::map<std::uint8_t, std::vector<std::uint8_t>> replies;
    std::map<std::uint8_t, device::ResultCode> requestFailures;
    std::map<std::string, device::ResultCode> functionFailures;
    std::uint32_t devices = 1;
    std::uint32_t dioByteCount = 4, counterBlockCount = 1;
    std::vector<std::uint8_t> dioBytes;
    std::vector<std::uint16_t> counterReadings;
    double actualHz = -1; // < 0: the frequency wanted is set exactly
    // Not 0: every read that succeeds reports this many bytes read, whatever it delivered, as
    // a faulty library could.
    std::uint32_t overstatedReadLength = 0;

    // Returns copies in call order, so the result stays as it is when more calls are recorded
    // later.
    std::vector<Call> callsOf(const std::string& function) const {
        std::vector<Call> found;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(found),
                     [&](const Call& c) { return c.function == function; });
        return found;
    }

    // Answers with the count alone; the failure maps are not consulted here, nor in ClearDevices.
    std::uint32_t GetDevices() override {
        calls.push_back(call("GetDevices"));
        return devices;
    }
    // On a scripted failure the outputs stay untouched. Otherwise each output whose pointer is
    // null is skipped, and the name is reported as empty, with its buffer left alone.
    device::ResultCode QueryDeviceInfo(device::DeviceIndex, std::uint32_t* productId,
                                       std::uint32_t* nameLength, std::span<char>,
                                       std::uint32_t* dio, std::uint32_t* counters) override {
        calls.push_back(call("QueryDeviceInfo"));
        if (const auto code = functionCode("QueryDeviceInfo"))
            return code;
        if (productId)
            *productId = 0x8032;
        if (nameLength)
            *nameLength = 0;
        if (dio)
            *dio = dioByteCount;
        if (counters)
            *counters = counterBlockCount;
        return 0;
    }
    device::ResultCode ClearDevices() override {
        calls.push_back(call("ClearDevices"));
        return 0;
    }
    device::ResultCode GenericVendorRead(device::DeviceIndex, std::uint8_t request,
                                         std::uint16_t value, std::uint16_t index,
                                         std::uint32_t& length,
                                         std::span<std::uint8_t> data) override {
        // Recorded before length is reset, so the log shows the number of bytes asked for and not
        // the number delivered.
        calls.push_back(call("GenericVendorRead", request, value, index, length));
        const std::uint32_t wanted = length;
        // length is both input and output. Clearing it first means a failed read reports no bytes.
        length = 0;
        if (const auto code = requestCode("GenericVendorRead", request))
            return code;
        // A request without a scripted reply gets an empty entry here and reads as a success with
        // 0 bytes.
        const auto& bytes = replies[request];
        // The smallest of three sizes: with 64 bytes asked for, room for 64 and a reply of 3
        // bytes, 3 are copied.
        const std::size_t count =
            std::min({static_cast<std::size_t>(wanted), data.size(), bytes.size()});
        std::copy_n(bytes.begin(), count, data.begin());
        length = overstatedReadLength ? overstatedReadLength : static_cast<std::uint32_t>(count);
        return 0;
    }
    device::ResultCode GenericVendorWrite(device::DeviceIndex, std::uint8_t request,
                                          std::uint16_t value, std::uint16_t index,
                                          std::span<const std::uint8_t> data) override {
        // The bytes are copied into the record because the span only borrows the caller's buffer.
        calls.push_back(call("GenericVendorWrite", request, value, index,
                             static_cast<std::uint32_t>(data.size()),
                             std::vector<std::uint8_t>(data.begin(), data.end())));
        return requestCode("GenericVendorWrite", request);
    }
    device::ResultCode DIO_ReadAll(device::DeviceIndex, std::span<std::uint8_t> data) override {
        calls.push_back(call("DIO_ReadAll", 0, 0, 0, static_cast<std::uint32_t>(data.size())));
        // Bytes are delivered even when a failure code follows. With 2 scripted bytes and room for
        // 4, the last 2 keep what the caller had in them.
        std::copy_n(dioBytes.begin(), std::min(dioBytes.size(), data.size()), data.begin());
        return functionCode("DIO_ReadAll");
    }
    device::ResultCode CTR_8254ReadAll(device::DeviceIndex,
                                       std::span<std::uint16_t> readings) override {
        calls.push_back(
            call("CTR_8254ReadAll", 0, 0, 0, static_cast<std::uint32_t>(readings.size())));
        // Readings the script doesn't cover become 0: one scripted value 7 and three places give
        // 7, 0, 0.
        std::fill(readings.begin(), readings.end(), std::uint16_t{0});
        std::copy_n(counterReadings.begin(), std::min(counterReadings.size(), readings.size()),
                    readings.begin());
        return functionCode("CTR_8254ReadAll");
    }
    device::ResultCode CTR_StartOutputFreq(device::DeviceIndex, std::uint32_t block,
                                           double& hz) override {
        Call c = call("CTR_StartOutputFreq");
        c.block = block;
        // Keeps the frequency asked for, since hz may be overwritten with the actual one further
        // down.
        c.hz = hz;
        calls.push_back(c);
        if (const auto code = functionCode("CTR_StartOutputFreq"))
            return code;
        // 0 counts as a scripted frequency; only a negative value leaves the caller's hz as it is.
        if (actualHz >= 0)
            hz = actualHz;
        return 0;
    }
    device::ResultCode CTR_8254ModeLoad(device::DeviceIndex, std::uint32_t block,
                                        std::uint32_t counter, std::uint8_t controlWord,
                                        std::uint16_t loadValue) override {
        Call c = call("CTR_8254ModeLoad");
        c.block = block;
        c.counter = counter;
        c.controlWord = controlWord;
        c.loadValue = loadValue;
        calls.push_back(c);
        return functionCode("CTR_8254ModeLoad");
    }
    // Takes no load value, so the record's loadValue stays 0. The function name tells it apart
    // from a CTR_8254ModeLoad that loads 0.
    device::ResultCode CTR_8254Mode(device::DeviceIndex, std::uint32_t block, std::uint32_t counter,
                                    std::uint8_t controlWord) override {
        Call c = call("CTR_8254Mode");
        c.block = block;
        c.counter = counter;
        c.controlWord = controlWord;
        calls.push_back(c);
        return functionCode("CTR_8254Mode");
    }

private:
    device::ResultCode functionCode(const std::string& function) const {
        const auto found = functionFailures.find(function);
        return found == functionFailures.end() ? 0 : found->second;
    }
    // Looks by function first, then by request. After failFunction("GenericVendorRead", 5) and
    // fail(0x10, 7), a read of 0x10 answers 5 and a write of 0x10 answers 7.
    device::ResultCode requestCode(const std::string& function, std::uint8_t request) const {
        if (const auto code = functionCode(function))
            return code;
        const auto found = requestFailures.find(request);
        return found == requestFailures.end() ? 0 : found->second;
    }
};
