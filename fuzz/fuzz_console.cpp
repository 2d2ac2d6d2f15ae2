// Fuzzes the console's column model. The input is a script of console calls;
// it is played on a console that writes to a file and on one that writes to
// a terminal. The file's bytes must equal those of a plain model of the
// 80-column rules and hold no escape code and no line over 80 columns, each
// line ending CR LF; the terminal's bytes, with their escape codes taken out,
// must equal the file's.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "base/text.h"
#include "platform/console.h"
#include "text_sink.h"

namespace {

using kormel::platform::Console;

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "FINDING: %s\n", what);
  std::abort();
}


// The column rules written out plainly, for a console that is no terminal.
class ReferenceConsole {
 public:
  void Write(std::string_view piece) {
    if (column_ > 0 && (piece.size() > 80 - column_ || piece.size() >= 256)) EndLine();
    for (char c : piece) {
      if (column_ == 80) EndLine();
      const bool control = (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == '\x7f';
      text += control ? '?' : c;
      ++column_;
    }
  }
  void EndLine() {
    text += "\r\n";
    column_ = 0;
  }
  void WriteNumber(std::int64_t number) {
    std::string digits;
    std::uint64_t magnitude = number < 0 ? 0 - static_cast<std::uint64_t>(number) : number;
    do {
      digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
      magnitude /= 10;
    } while (magnitude > 0);
    Write((number < 0 ? "-" : " ") + digits + " ");
  }
  std::size_t column() const { return column_; }
  std::string text;

 private:
  std::size_t column_ = 0;
};

// Reads the script from the fuzzer's bytes.
class Script {
 public:
  Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const { return pos_ >= size_; }
  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::string_view Bytes(std::size_t count) {
    if (count > size_ - pos_) count = size_ - pos_;
    std::string_view bytes(reinterpret_cast<const char*>(data_) + pos_, count);
    pos_ += count;
    return bytes;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Takes out the escape codes the console sends to a terminal; any other
// escape is a finding.
std::string WithoutEscapeCodes(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '\x1b') {
      plain += text[i++];
      continue;
    }
    if (text.compare(i, 6, "\x1b[?25l") == 0 || text.compare(i, 6, "\x1b[?25h") == 0) {
      i += 6;
      continue;
    }
    if (text.compare(i, 4, "\x1b[0m") == 0) {
      i += 4;
      continue;
    }
    // A foreground colour: ESC [ 30..37 m or ESC [ 90..97 m.
    if (i + 4 < text.size() && text[i + 1] == '[' && (text[i + 2] == '3' || text[i + 2] == '9') &&
        text[i + 3] >= '0' && text[i + 3] <= '7' && text[i + 4] == 'm') {
      i += 5;
      continue;
    }
    Finding("an escape that is no code of the console");
  }
  return plain;
}

void CheckLines(const std::string& text) {
  std::size_t column = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\x1b') Finding("an escape code on a console that is no terminal");
    if (c == '\r') {
      if (i + 1 >= text.size() || text[i + 1] != '\n') Finding("a CR without its LF");
      ++i;
      column = 0;
      continue;
    }
    if (c == '\n') Finding("an LF without a CR in front");
    if (++column > 80) Finding("a line over 80 columns");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kormel::test_support::TextSink file(false);
  kormel::test_support::TextSink terminal(true);
  Console onFile(file);
  Console onTerminal(terminal);
  ReferenceConsole reference;

  Script script(data, size);
  while (!script.done()) {
    const std::uint8_t op = script.Byte();
    switch (op % 7) {
      case 0: {
        const int colour = script.Byte() % 16;
        onFile.SetColour(colour);
        onTerminal.SetColour(colour);
        break;
      }
      case 1: {  // a short piece from the script
        const std::string_view piece = script.Bytes(script.Byte() % 100);
        onFile.Write(piece);
        onTerminal.Write(piece);
        reference.Write(piece);
        break;
      }
      case 2: {  // a long piece, one byte repeated
        std::size_t length = script.Byte();
        length = length << 2 | (op >> 6);
        const std::string piece(length, static_cast<char>(script.Byte()));
        onFile.Write(piece);
        onTerminal.Write(piece);
        reference.Write(piece);
        break;
      }
      case 3:
        onFile.EndLine();
        onTerminal.EndLine();
        reference.EndLine();
        break;
      case 4: {
        std::int64_t number = 0;
        const std::string_view bytes = script.Bytes(sizeof number);
        std::memcpy(&number, bytes.data(), bytes.size());
        onFile.Write(kormel::base::NumberText(static_cast<long>(number)));
        onTerminal.Write(kormel::base::NumberText(static_cast<long>(number)));
        reference.WriteNumber(number);
        break;
      }
      case 5:
        onFile.ShowCursor();
        onTerminal.ShowCursor();
        break;
      case 6:
        onFile.GiveBack();
        onTerminal.GiveBack();
        break;
    }
    if (onFile.column() != static_cast<int>(reference.column())) Finding("the column differs from the rules");
    if (onTerminal.column() != onFile.column()) Finding("terminal and file columns differ");
  }

  CheckLines(file.text);
  if (file.text != reference.text) Finding("the file differs from the rules");
  if (WithoutEscapeCodes(terminal.text) != file.text) Finding("the terminal's text differs from the file's");
  return 0;
}
