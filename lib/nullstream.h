#ifndef LIB_NULLSTREAM_H_
#define LIB_NULLSTREAM_H_

#include <filesystem>
#include <ostream>
#include <streambuf>
#include <string>

namespace P4 {

/// A stream buffer that discards everything and always succeeds.
template <typename CharT, typename Traits = std::char_traits<CharT>>
class basic_nullbuf : public std::basic_streambuf<CharT, Traits> {
 protected:
    using int_type = typename Traits::int_type;
    // Without a put area every character arrives here.
    int_type overflow(int_type c) override {
        return Traits::eq_int_type(c, Traits::eof()) ? int_type(0) : c;
    }
};

/// An output stream that accepts and discards everything, so that code
/// writing an optional output needs no tests.
template <typename CharT, typename Traits = std::char_traits<CharT>>
class onullstream : public std::basic_ostream<CharT, Traits> {
    basic_nullbuf<CharT, Traits> buffer;

 public:
    // The buffer member is built after the base, so it is attached here;
    // rdbuf also clears the state the base set for a missing buffer.
    onullstream() : std::basic_ostream<CharT, Traits>(nullptr) { this->rdbuf(&buffer); }
};

/// Opens `name` for writing, truncating it. A failure is reported as an
/// error and gives null, or a null stream when `nullOnError` is set; so does
/// an empty name (silently when `nullOnError` is set).
std::ostream *openFile(const std::filesystem::path &name, bool nullOnError);

/// The absolute name that writing to `name` reaches, through links (also
/// a link to a file not there yet); empty when a link cannot be read or the
/// chain is too long, or, unless `throughSystem`, when it passes through a
/// special file (/dev, /proc) whose descriptor the run must write through.
std::filesystem::path writtenPath(const std::filesystem::path &name, bool throughSystem = true);

/// Whether two names reach one regular file (or one to be made): devices
/// and pipes take any number of writers.
bool sameFile(const std::filesystem::path &a, const std::filesystem::path &b);

/// Opens a result of the run (not a debugging aid) like `openFile`. Once
/// `holdResultFiles` was called, a result that is, or will be, a regular
/// file is written to a hidden file beside it, which takes its place when
/// `closeOutputFile` finds the writing sound: a write that fails, or a run
/// cut off before the close, leaves a file that was there as it was and no
/// partial one.
std::ostream *openResultFile(const std::filesystem::path &name, bool nullOnError);

/// `openResultFile` that reports nothing: null when the file cannot be
/// opened, for a caller with a message of its own.
std::ostream *openResultFileQuietly(const std::filesystem::path &name);

/// Frees a stream from `openResultFile` without writing the result: a file
/// that was there is left as it was when the stream is a hidden one.
void abandonOutputFile(std::ostream *stream);

/// From now on, `openResultFile` writes through hidden files.
void holdResultFiles();

/// Removes the hidden files of results never closed (the run was cut off
/// while writing them) and ends the holding.
void dropUnfinishedResultFiles();

/// Flushes, closes and frees a stream from `openFile` or `openResultFile`
/// (null is ignored). A write that failed, such as on a full device, is
/// reported as an error naming `name`; the result is false then.
bool closeOutputFile(std::ostream *stream, const std::filesystem::path &name);

}  // namespace P4

#endif  // LIB_NULLSTREAM_H_
