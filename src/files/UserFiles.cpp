/*
 * Reads, writes and locks files named by a user, turning each refusal into a FileError. Paths go
 * through Locate, which reaches the folder and inspects the name; Judge then decides from those
 * facts, and later opens go through the same Folder. Because a name can change between inspection
 * and opening, files already there are judged again once open, except when a whole-file save
 * replaces them. Such a save writes a locked temporary and renames it, while OutputStream writes
 * in place and keeps an error for later calls. LocateOutput serves both the early checks and the
 * writes, so both refuse on the same grounds.
 */
#include "files/UserFiles.h"

#include "files/FileLock.h"
#include "files/FileSystem.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace files {

namespace {

using json = nlohmann::json;

enum class Use { Read, Write };

std::string Prefix(Use use, const std::filesystem::path& path) {
    return (use == Use::Read ? "Cannot read " : "Cannot write ") + path.string() + ": ";
}

[[noreturn]] void Refuse(Use use, const std::filesystem::path& path, Refusal refusal,
                         const std::string& why) {
    throw FileError(refusal, Prefix(use, path) + why);
}

// The first matching flag decides, so a planted link stays PlantedLink even when isLink is set
// too. Only the two refusals that Judge also words get fixed text; the rest keep the system's.
[[noreturn]] void Fail(Use use, const std::filesystem::path& path, const SystemFailure& failure) {
    const Refusal refusal = failure.plantedLink  ? Refusal::PlantedLink
                            : failure.missing    ? Refusal::Missing
                            : failure.isLink     ? Refusal::SymbolicLink
                            : failure.wouldBlock ? Refusal::NotPlainFile
                                                 : Refusal::SystemError;
    const std::string why = refusal == Refusal::SymbolicLink   ? "it is a symbolic link"
                            : refusal == Refusal::NotPlainFile ? "it is not a plain file"
                                                               : failure.text;
    Refuse(use, path, refusal, why);
}

// The refusals that depend only on what stands at the name.
void Judge(Use use, const std::filesystem::path& path, const FileFacts& facts,
           const WriteOptions& options) {
    // Tested before the plain-file check, which a link would also fail, with a less exact message.
    if (facts.type == FileFacts::Type::Link)
        Refuse(use, path, Refusal::SymbolicLink, "it is a symbolic link");
    if (facts.type != FileFacts::Type::Plain)
        Refuse(use, path, Refusal::NotPlainFile, "it is not a plain file");
    // Exactly one name is required: writing in place would change what the other names show, and a
    // rename would part them.
    if (facts.links != 1)
        Refuse(use, path, Refusal::OtherNames, "it has other names (hard links)");
    // Reading never looks at the owner. For writing, the option and administrator rights must both
    // be present to pass another user's file.
    if (use == Use::Write && facts.owner != CallerUser() &&
        !(options.rootMayRewriteOthersFile && CallerIsAdministrator()))
        Refuse(use, path, Refusal::OthersFile, "it belongs to another user");
}

// The folder a file is in, reached without a planted link, and what is at its name now.
struct Place {
    Folder folder;
    std::string name;
    // A snapshot from the time of Locate, nullopt when nothing was there. It can be stale by the
    // time the file is opened.
    std::optional<FileFacts> existing;
};

Place Locate(Use use, const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    // A path such as "out/" has an empty filename, and the two dot names stand for folders, so
    // none of them can name a file.
    if (name.empty() || name == "." || name == "..")
        Refuse(use, path, Refusal::NotPlainFile, "it is not a plain file");
    SystemFailure failure;
    std::optional<Folder> folder = Folder::reach(path.parent_path(), failure);
    if (!folder)
        Fail(use, path, failure);
    std::optional<FileFacts> existing = folder->inspect(name, failure);
    // A missing name is no error yet: writers go on to create it, and readers decide for
    // themselves what absence means.
    if (!existing && !failure.missing)
        Fail(use, path, failure);
    return Place{std::move(*folder), name, existing};
}

// The first bytes of a file that is there; empty when it cannot be read.
std::string HeadOf(const Place& place) {
    // The failure is dropped on purpose: an empty head becomes FileKind::Any, which never equals
    // the specific kind LocateOutput asks for, so an unreadable file with content is kept unless
    // forced.
    SystemFailure failure;
    OpenFile file = place.folder.openToRead(place.name, failure);
    if (!file.isOpen())
        return {};
    std::string head(512, '\0');
    const long long got = file.read(head.data(), head.size(), failure);
    head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return head;
}

// Everything writing refuses before anything is touched.
Place LocateOutput(const std::filesystem::path& path, const WriteOptions& options) {
    Place place = Locate(Use::Write, path);
    if (!place.existing)
        return place;
    Judge(Use::Write, path, *place.existing, options);
    // An empty file has no content to protect, so it may be overwritten whatever kind is asked
    // for.
    if (options.kind != FileKind::Any && !options.force && place.existing->size > 0) {
        const std::optional<FileKind> found = KindOfContent(HeadOf(place));
        // An unrecognised head gives nullopt, which compares unequal to every kind and so is
        // refused as well.
        if (found != options.kind)
            Refuse(Use::Write, path, Refusal::OtherKind,
                   "it holds " + std::string(KindName(found)) + ", not " +
                       std::string(KindName(options.kind)) + "; it is kept");
    }
    return place;
}

const std::string kTemporaryMark = ".new-";

// For "state.json" this gives ".state.json.new-". WriteWholeFile appends a random suffix and
// RemoveLeftTemporaries searches by the same prefix, so both must keep using this function.
std::string TemporaryPrefix(const std::string& name) {
    return "." + name + kTemporaryMark;
}

// A save holds a lock on its temporary file until it is renamed; one that nobody holds was
// left by a run that was killed.
void RemoveLeftTemporaries(const Folder& folder, const std::string& name) {
    const std::string prefix = TemporaryPrefix(name);
    for (const std::string& entry : folder.names()) {
        if (!entry.starts_with(prefix))
            continue;
        SystemFailure failure;
        const std::optional<FileFacts> facts = folder.inspect(entry, failure);
        // Links, folders and other users' files are passed over even when their names match; only
        // the caller's own plain files are candidates.
        if (!facts || facts->type != FileFacts::Type::Plain || facts->owner != CallerUser())
            continue;
        OpenFile left = folder.openToRead(entry, failure);
        // Getting the lock shows that no running save holds the file. A file that cannot be opened
        // or locked simply stays.
        if (left.isOpen() && left.tryLock())
            folder.remove(entry);
    }
}

bool IsPrintableLine(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the comparison. With
        // the cast, UTF-8 text counts as printable.
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 || c == '\t' || c == '\r';
    });
}

} // namespace

// ---- Kinds ----

std::string_view KindName(std::optional<FileKind> kind) {
    if (!kind)
        return "something else";
    switch (*kind) {
    case FileKind::Any:
        return "anything";
    case FileKind::Capture:
        return "a capture";
    case FileKind::Vcd:
        return "a VCD recording";
    case FileKind::Json:
        return "JSON";
    case FileKind::Csv:
        return "CSV";
    }
    return "something else";
}

// Tells the kind from the start of the content, first match wins. Callers may pass a cut head, so
// a match must not depend on seeing the whole file.
std::optional<FileKind> KindOfContent(std::string_view head) {
    if (head.empty())
        return FileKind::Any;
    static constexpr std::array<std::string_view, 5> kCaptureMagics = {
        "\xD4\xC3\xB2\xA1", "\xA1\xB2\xC3\xD4", "\x4D\x3C\xB2\xA1", "\xA1\xB2\x3C\x4D",
        std::string_view("\x0A\x0D\x0D\x0A", 4)};
    // Compared with the raw head, before leading whitespace is skipped, because the skip could
    // drop bytes that belong to a magic.
    for (const std::string_view magic : kCaptureMagics)
        if (head.starts_with(magic))
            return FileKind::Capture;
    const std::size_t start = head.find_first_not_of(" \t\r\n");
    // Whitespace alone is not the same as empty: it gives nullopt, so such a file is kept when a
    // specific kind is to be written.
    if (start == std::string_view::npos)
        return std::nullopt;
    const std::string_view text = head.substr(start);
    // The size test must come before text[1], and the cast keeps isalpha from getting a negative
    // value. "$date" is Vcd, while "$5,3" goes on and ends as Csv.
    if (text[0] == '$' && text.size() > 1 && std::isalpha(static_cast<unsigned char>(text[1])))
        return FileKind::Vcd;
    // Only an object or an array is recognised; a bare JSON value such as 42 ends as nullopt.
    if (text[0] == '{' || text[0] == '[')
        return FileKind::Json;
    // Without a line break, find returns npos and the whole text is the first line.
    // "time,volts\r\n1,2" leaves "time,volts\r", which is why IsPrintableLine lets the carriage
    // return pass.
    const std::string_view firstLine = text.substr(0, text.find('\n'));
    if (firstLine.find(',') != std::string_view::npos && IsPrintableLine(firstLine))
        return FileKind::Csv;
    return std::nullopt;
}

// ---- Reading ----

namespace {

struct OpenedToRead {
    OpenFile file;
    FileFacts facts;
};

// Nothing when no file is there.
std::optional<OpenedToRead> OpenToRead(const std::filesystem::path& path) {
    const Place place = Locate(Use::Read, path);
    if (!place.existing)
        return std::nullopt;
    // Judged before opening: opening a device can do something of its own.
    Judge(Use::Read, path, *place.existing, {});
    SystemFailure failure;
    OpenFile file = place.folder.openToRead(place.name, failure);
    if (!file.isOpen()) {
        // The file went away between the inspection and the open, which counts the same as never
        // having been there.
        if (failure.missing)
            return std::nullopt;
        Fail(Use::Read, path, failure);
    }
    // What was opened may not be what was judged: judge the open file again.
    const std::optional<FileFacts> facts = file.facts(failure);
    if (!facts)
        Fail(Use::Read, path, failure);
    Judge(Use::Read, path, *facts, {});
    // The facts handed on are those of the open file, so the size the caller checks belongs to
    // what it will read.
    return OpenedToRead{std::move(file), *facts};
}

[[noreturn]] void RefuseMissing(const std::filesystem::path& path) {
    Refuse(Use::Read, path, Refusal::Missing, "No such file or directory");
}

} // namespace

std::optional<std::string> ReadUserFileIfPresent(const std::filesystem::path& path,
                                                 const ReadLimit& limit) {
    std::optional<OpenedToRead> opened = OpenToRead(path);
    if (!opened)
        return std::nullopt;
    OpenFile& file = opened->file;
    SystemFailure failure;
    const std::string tooLarge = "it is larger than " + std::string(limit.what) + " can be";
    // Refuses by the reported size before the buffer is allocated. That size alone is not enough,
    // as the file may still grow.
    if (opened->facts.size > limit.maxBytes)
        Refuse(Use::Read, path, Refusal::TooLarge, tooLarge);
    // One byte more than allowed tells a file that grew since.
    std::string text(limit.maxBytes + 1, '\0');
    const long long got = file.read(text.data(), text.size(), failure);
    // Must come before the cast below, which would turn a negative result into a huge size.
    if (got < 0)
        Fail(Use::Read, path, failure);
    // With maxBytes 100 the buffer holds 101 bytes: reading 100 passes, reading 101 proves the
    // file is too large.
    if (static_cast<std::size_t>(got) > limit.maxBytes)
        Refuse(Use::Read, path, Refusal::TooLarge, tooLarge);
    text.resize(static_cast<std::size_t>(got));
    return text;
}

std::string ReadUserFile(const std::filesystem::path& path, const ReadLimit& limit) {
    std::optional<std::string> text = ReadUserFileIfPresent(path, limit);
    if (!text)
        RefuseMissing(path);
    return std::move(*text);
}

std::FILE* OpenUserFileToRead(const std::filesystem::path& path) {
    std::optional<OpenedToRead> opened = OpenToRead(path);
    if (!opened)
        RefuseMissing(path);
    SystemFailure failure;
    std::FILE* stream = nullptr;
    // A stdio stream takes a would-block result for an error, so the file is made blocking first;
    // if that fails, toStdio is not called.
    if (!opened->file.makeBlocking(failure) || !(stream = opened->file.toStdio("rb", failure)))
        Fail(Use::Read, path, failure);
    return stream;
}

// ---- JSON ----

namespace {
// Not derived from json::exception, so the handlers can tell the depth bound from the parser's own
// errors.
struct TooDeep {};
} // namespace

json ParseBoundedJson(std::string_view text, int maxDepth) {
    // The parser itself keeps its nesting on the heap; the bound keeps every later walk over
    // the value (comparison, printing, destruction) within a small stack.
    const json::parser_callback_t bound = [maxDepth](int depth, json::parse_event_t event, json&) {
        // The outermost container is reported at depth 0. With maxDepth 2, "[[1]]" passes at
        // depths 0 and 1, while the third bracket of "[[[1]]]" comes at depth 2 and throws.
        if ((event == json::parse_event_t::object_start ||
             event == json::parse_event_t::array_start) &&
            depth >= maxDepth)
            throw TooDeep{};
        // Returning false would make the parser silently drop the value.
        return true;
    };
    try {
        return json::parse(text.data(), text.data() + text.size(), bound);
    } catch (const TooDeep&) {
        throw FileError(Refusal::NotJson,
                        "it nests deeper than " + std::to_string(maxDepth) + " levels");
    } catch (const json::parse_error& error) {
        // The parser's own text quotes the input; only the place is said.
        throw FileError(Refusal::NotJson,
                        "it is not JSON (at byte " + std::to_string(error.byte) + ")");
    } catch (const json::out_of_range&) {
        // Reached by a number such as 1e999. This handler and the parse_error one must stay ahead
        // of json::exception, their base class.
        throw FileError(Refusal::NotJson, "it is not JSON (a number out of range)");
    } catch (const json::exception&) {
        throw FileError(Refusal::NotJson, "it is not JSON");
    }
}

json ReadJsonFile(const std::filesystem::path& path, const ReadLimit& limit, int maxDepth) {
    // Kept outside the try: its errors already name the file, and the handler below would put the
    // prefix on twice.
    const std::string text = ReadUserFile(path, limit);
    try {
        return ParseBoundedJson(text, maxDepth);
    } catch (const FileError& error) {
        Refuse(Use::Read, path, error.refusal(), error.what());
    }
}

std::string BriefJson(const json& value, std::size_t maxCharacters) {
    // A long string is cut before dumping, so it is never escaped in full. With a maximum of 5,
    // "abcdefgh" gives an opening quote, abcde and three dots, without a closing quote.
    if (value.is_string() && value.get_ref<const std::string&>().size() > maxCharacters)
        return std::string("\"").append(value.get_ref<const std::string&>(), 0, maxCharacters) +
               "...";
    // The replace handler substitutes invalid UTF-8 where the default one would throw, so building
    // a message does not fail on bad text.
    std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    if (text.size() > maxCharacters)
        text = text.substr(0, maxCharacters) + "...";
    return text;
}

// ---- Writing ----

void CheckOutput(const std::filesystem::path& path, const WriteOptions& options) {
    // Only the exceptions matter here. Nothing is reserved, so the writing functions run the same
    // checks again.
    LocateOutput(path, options);
}

void WriteWholeFile(const std::filesystem::path& path, std::string_view content,
                    const WriteOptions& options) {
    const Place place = LocateOutput(path, options);
    // Runs only after LocateOutput has accepted the path, so a refused save removes nothing.
    RemoveLeftTemporaries(place.folder, place.name);
    SystemFailure failure;
    // A second try only for a temporary that a concurrent save took for a left one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A fresh name for each attempt, in the target's own folder so that the rename stays
        // within it.
        const std::string temporary = TemporaryPrefix(place.name) + RandomSuffix();
        OpenFile file = place.folder.createNew(temporary, 0666, failure);
        if (!file.isOpen())
            Fail(Use::Write, path, failure);
        // Until this lock is held, another save can take the new file for a left one and remove
        // it; the rename then fails as missing and the loop tries again.
        file.tryLock();
        // The new file takes the old one's mode, and under root its owner as well.
        bool written = !place.existing || file.setMode(place.existing->mode, failure);
        // Mode and owner are settled before the first byte is written, so private content does not
        // sit in a file with wider access.
        if (written && place.existing && CallerIsAdministrator())
            written = file.setOwner(place.existing->owner, place.existing->group, failure);
        // Each step runs only if the one before succeeded. The sync precedes the rename so that
        // the name does not come to stand for data not yet on the disk.
        written = written && file.writeAll(content, failure) && file.sync(failure);
        // The lock goes with the close, so the rename must come first.
        written = written && place.folder.rename(temporary, place.name, failure);
        // Kept apart from failure, whose missing flag decides below whether to try again.
        SystemFailure closing;
        const bool closed = file.close(closing);
        if (written && closed)
            return;
        // The temporary name no longer exists at this point, so there is nothing to remove and no
        // reason to retry.
        if (written) // renamed, but the close reported a lost write
            Fail(Use::Write, path, closing);
        place.folder.remove(temporary);
        if (!failure.missing)
            Fail(Use::Write, path, failure);
    }
    Fail(Use::Write, path, failure);
}

struct OutputStream::Open {
    OpenFile file;
};

OutputStream::OutputStream(std::filesystem::path path, WriteOptions options)
    : path_(std::move(path)), options_(options) {}

// Defined here because unique_ptr needs the complete Open to destroy it. Errors at destruction go
// unreported, so callers who need the result must call close().
OutputStream::~OutputStream() = default;

void OutputStream::check() const {
    LocateOutput(path_, options_);
}

bool OutputStream::isOpen() const {
    return open_ && open_->file.isOpen();
}

std::FILE* OutputStream::handOverToStdio() {
    if (!isOpen())
        Refuse(Use::Write, path_, Refusal::SystemError, "it is not open");
    SystemFailure failure;
    std::FILE* stream = open_->file.toStdio("wb", failure);
    // Dropped whether or not the conversion worked, so after a failed hand-over this stream is
    // closed too.
    open_.reset();
    if (!stream) {
        error_ = Prefix(Use::Write, path_) + failure.text;
        Fail(Use::Write, path_, failure);
    }
    return stream;
}

void OutputStream::open() {
    const Place place = LocateOutput(path_, options_);
    SystemFailure failure;
    OpenFile file;
    if (!place.existing) {
        file = place.folder.createNew(place.name, 0666, failure);
        if (!file.isOpen())
            Fail(Use::Write, path_, failure);
    } else {
        file = place.folder.openToWrite(place.name, failure);
        if (!file.isOpen())
            Fail(Use::Write, path_, failure);
        const std::optional<FileFacts> facts = file.facts(failure);
        if (!facts)
            Fail(Use::Write, path_, failure);
        // The file may have been exchanged since LocateOutput, so it is judged again before
        // truncate cuts anything.
        Judge(Use::Write, path_, *facts, options_);
        if (!file.makeBlocking(failure) || !file.truncate(options_.keepBytes, failure))
            Fail(Use::Write, path_, failure);
    }
    // Set only once every step has succeeded. Clearing the error then lets the same object be
    // opened again after a failure.
    open_ = std::make_unique<Open>(Open{std::move(file)});
    error_.clear();
}

bool OutputStream::write(std::string_view bytes) {
    // After one failed write nothing more is written, so later bytes cannot follow a gap.
    if (failed())
        return false;
    if (!isOpen()) {
        // Writing before open() counts as a failure and sticks until open() succeeds.
        error_ = Prefix(Use::Write, path_) + "it is not open";
        return false;
    }
    SystemFailure failure;
    if (open_->file.writeAll(bytes, failure))
        return true;
    error_ = Prefix(Use::Write, path_) + failure.text;
    return false;
}

bool OutputStream::sync() {
    SystemFailure failure;
    // Skipped after an earlier failure, which keeps the first error. A stream that is not open has
    // nothing to sync and returns true if no error is kept.
    if (isOpen() && !failed() && !open_->file.sync(failure))
        error_ = Prefix(Use::Write, path_) + failure.text;
    return !failed();
}

bool OutputStream::close() {
    if (!isOpen())
        return !failed();
    SystemFailure failure;
    // The close stands first in the condition so that it runs even after a failed write; its own
    // error is recorded only when there is none yet.
    if (!open_->file.close(failure) && !failed())
        error_ = Prefix(Use::Write, path_) + failure.text;
    open_.reset();
    return !failed();
}

// ---- Locks ----

std::optional<FileLock> FileLock::tryTake(const std::filesystem::path& path) {
    const Place place = Locate(Use::Write, path);
    SystemFailure failure;
    OpenFile file;
    if (!place.existing)
        file = place.folder.createNew(place.name, 0666, failure);
    if (!file.isOpen()) {
        // Another run may have made it in the meantime. Read-only is enough for the lock, so a
        // lock file another user made serves as well.
        file = place.folder.openToRead(place.name, failure);
        if (!file.isOpen())
            Fail(Use::Write, path, failure);
    }
    const std::optional<FileFacts> facts = file.facts(failure);
    if (!facts)
        Fail(Use::Write, path, failure);
    // Judged as a read so that the owner is not tested, which lets users share one lock file.
    Judge(Use::Read, path, *facts, {});
    // An empty result means only that the lock was not obtained; problems with the file itself
    // throw.
    if (!file.tryLock())
        return std::nullopt;
    // The lock lasts as long as the open file, so the caller must keep the returned object for as
    // long as it needs the lock.
    return FileLock(std::move(file));
}

} // namespace files
