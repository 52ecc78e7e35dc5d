// The key decoder fed bytes and explicit quiet times: every sequence, split reads, the Esc timeout.
#include "platform/vt/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tindre::platform::vt {
namespace {

using namespace std::literals;
using std::chrono::milliseconds;
using Keys = std::vector<Key>;

constexpr Key ext(std::uint8_t scanCode) {
  return platform::keys::extended(scanCode);
}
constexpr Key ch(std::uint8_t code) {
  return {code, 0};
}
constexpr Key enter = keys::Enter, backspace = keys::Backspace, tab = keys::Tab, esc = keys::Esc;

constexpr milliseconds justBefore = KeyDecoder::escapeTimeout - milliseconds{1};

void feed(KeyDecoder& decoder, std::string_view bytes) {
  for (const char c : bytes) decoder.add(static_cast<std::uint8_t>(c));
}

Keys drain(KeyDecoder& decoder) {
  Keys keys;
  while (const std::optional<Key> key = decoder.next()) keys.push_back(*key);
  return keys;
}

std::string printable(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x21 && b < 0x7F) {
      out += c;
    } else {
      out += "<" + std::to_string(b) + ">";
    }
  }
  return out;
}

std::string describe(const Keys& keys) {
  std::string out;
  for (const Key& k : keys)
    out += "(" + std::to_string(k.character) + "," + std::to_string(k.scan) + ")";
  return out;
}

struct Case {
  std::string_view bytes;
  Keys keys;
};

// Sequences that decode as soon as their last byte is in; nothing waits on the clock.
const std::vector<Case> completeSequences = {
    // Single bytes.
    {"a", {ch('a')}},
    {"Z~ ", {ch('Z'), ch('~'), ch(' ')}},
    {"\r", {enter}},
    {"\x7f", {backspace}},
    {"\b", {backspace}},
    {"\t", {tab}},
    {"\0"sv, {ext(scan::Ctrl2)}},
    {"\x03", {ch(3)}},
    {"\n", {ch(10)}},
    {"\x1c\x1d\x15", {ch(28), ch(29), ch(21)}},
    // Cursor and editing keys, xterm, application mode, VT220 and rxvt.
    {"\033[A", {ext(scan::Up)}},
    {"\033[B", {ext(scan::Down)}},
    {"\033[C", {ext(scan::Right)}},
    {"\033[D", {ext(scan::Left)}},
    {"\033[H", {ext(scan::Home)}},
    {"\033[F", {ext(scan::End)}},
    {"\033OA", {ext(scan::Up)}},
    {"\033OB", {ext(scan::Down)}},
    {"\033OC", {ext(scan::Right)}},
    {"\033OD", {ext(scan::Left)}},
    {"\033OH", {ext(scan::Home)}},
    {"\033OF", {ext(scan::End)}},
    {"\033[1~", {ext(scan::Home)}},
    {"\033[2~", {ext(scan::Ins)}},
    {"\033[3~", {ext(scan::Del)}},
    {"\033[4~", {ext(scan::End)}},
    {"\033[5~", {ext(scan::PgUp)}},
    {"\033[6~", {ext(scan::PgDn)}},
    {"\033[7~", {ext(scan::Home)}},
    {"\033[8~", {ext(scan::End)}},
    // Function keys.
    {"\033OP", {ext(scan::F1)}},
    {"\033OQ", {ext(scan::F2)}},
    {"\033OR", {ext(scan::F3)}},
    {"\033OS", {ext(scan::F4)}},
    {"\033[11~", {ext(scan::F1)}},
    {"\033[12~", {ext(scan::F2)}},
    {"\033[13~", {ext(scan::F3)}},
    {"\033[14~", {ext(scan::F4)}},
    {"\033[15~", {ext(scan::F5)}},
    {"\033[17~", {ext(scan::F6)}},
    {"\033[18~", {ext(scan::F7)}},
    {"\033[19~", {ext(scan::F8)}},
    {"\033[20~", {ext(scan::F9)}},
    {"\033[21~", {ext(scan::F10)}},
    {"\033[23~", {ext(scan::F11)}},
    {"\033[24~", {ext(scan::F12)}},
    {"\033[[A", {ext(scan::F1)}},
    {"\033[[B", {ext(scan::F2)}},
    {"\033[[C", {ext(scan::F3)}},
    {"\033[[D", {ext(scan::F4)}},
    {"\033[[E", {ext(scan::F5)}},
    // Function keys with modifiers: xterm parameters, older xterm SS3, rxvt finals and F13..F20.
    {"\033[1;2P", {ext(scan::ShiftF1)}},
    {"\033[1;2Q", {ext(scan::ShiftF2)}},
    {"\033[1;5P", {ext(scan::CtrlF1)}},
    {"\033[1;5S", {ext(scan::CtrlF4)}},
    {"\033[1;3P", {ext(scan::AltF1)}},
    {"\033[1;3R", {ext(scan::AltF3)}},
    {"\033O2P", {ext(scan::ShiftF1)}},
    {"\033O5Q", {ext(scan::CtrlF2)}},
    {"\033O1;3S", {ext(scan::AltF4)}},
    {"\033[15;2~", {ext(scan::ShiftF5)}},
    {"\033[15;5~", {ext(scan::CtrlF5)}},
    {"\033[15;3~", {ext(scan::AltF5)}},
    {"\033[21;2~", {ext(scan::ShiftF10)}},
    {"\033[21;5~", {ext(scan::CtrlF10)}},
    {"\033[21;3~", {ext(scan::AltF10)}},
    {"\033[23;2~", {ext(scan::ShiftF11)}},
    {"\033[24;2~", {ext(scan::ShiftF12)}},
    {"\033[23;5~", {ext(scan::CtrlF11)}},
    {"\033[24;5~", {ext(scan::CtrlF12)}},
    {"\033[23;3~", {ext(scan::AltF11)}},
    {"\033[24;3~", {ext(scan::AltF12)}},
    {"\033[15;6~", {ext(scan::CtrlF5)}},  // Ctrl+Shift: Ctrl wins
    {"\033[15;7~", {ext(scan::AltF5)}},   // Ctrl+Alt: Alt wins
    {"\033[15;9~", {ext(scan::AltF5)}},   // Meta counts as Alt
    {"\033[15;16~", {ext(scan::AltF5)}},  // all four modifiers, the highest parameter there is
    {"\033[25~", {ext(scan::ShiftF3)}},
    {"\033[26~", {ext(scan::ShiftF4)}},
    {"\033[28~", {ext(scan::ShiftF5)}},
    {"\033[29~", {ext(scan::ShiftF6)}},
    {"\033[31~", {ext(scan::ShiftF7)}},
    {"\033[32~", {ext(scan::ShiftF8)}},
    {"\033[33~", {ext(scan::ShiftF9)}},
    {"\033[34~", {ext(scan::ShiftF10)}},
    {"\033[11^", {ext(scan::CtrlF1)}},
    {"\033[21^", {ext(scan::CtrlF10)}},
    {"\033[15$", {ext(scan::ShiftF5)}},
    {"\033[23$", {ext(scan::ShiftF11)}},
    {"\033[24$", {ext(scan::ShiftF12)}},
    {"\033[23^", {ext(scan::CtrlF11)}},
    {"\033[24^", {ext(scan::CtrlF12)}},
    {"\033[15@", {ext(scan::CtrlF5)}},
    {"\033\033OP", {ext(scan::AltF1)}},
    {"\033\033[21~", {ext(scan::AltF10)}},
    {"\033\033[24~", {ext(scan::AltF12)}},
    // Cursor keys with modifiers.
    {"\033[1;5D", {ext(scan::CtrlLeft)}},
    {"\033[1;5C", {ext(scan::CtrlRight)}},
    {"\033[1;5F", {ext(scan::CtrlEnd)}},
    {"\033[4;5~", {ext(scan::CtrlEnd)}},
    {"\033[6;5~", {ext(scan::CtrlPgDn)}},
    {"\033[1;5H", {ext(scan::CtrlHome)}},
    {"\033[5;5~", {ext(scan::CtrlPgUp)}},
    {"\033[1;2A", {ext(scan::Up)}},
    {"\033[1;2F", {ext(scan::End)}},
    {"\033[2;2~", {ext(scan::Ins)}},
    {"\033[5^", {ext(scan::CtrlPgUp)}},
    {"\033[6^", {ext(scan::CtrlPgDn)}},
    {"\033[7^", {ext(scan::CtrlHome)}},
    {"\033[8^", {ext(scan::CtrlEnd)}},
    {"\033[7$", {ext(scan::Home)}},
    {"\033[3$", {ext(scan::Del)}},
    {"\033[a", {ext(scan::Up)}},
    {"\033[b", {ext(scan::Down)}},
    {"\033[c", {ext(scan::Right)}},
    {"\033[d", {ext(scan::Left)}},
    {"\033Oc", {ext(scan::CtrlRight)}},
    {"\033Od", {ext(scan::CtrlLeft)}},
    {"\033[Z", {ext(scan::ShiftTab)}},
    // Combinations the PC keyboard gives no recognised key for.
    {"\033[1;5A", {}},
    {"\033[1;5B", {}},
    {"\033[1;3D", {}},
    {"\033[3;5~", {}},
    {"\033[2^", {}},
    {"\033Oa", {}},
    {"\033\033[A", {}},
    // The keypad in application mode.
    {"\033OM", {enter}},
    {"\033Op\033Oy\033Ok\033OX", {ch('0'), ch('9'), ch('+'), ch('=')}},
    // Alt with a letter, a digit, minus and equals; the letter's case does not matter.
    {"\033q\033w\033e\033r\033t\033y\033u\033i\033o\033p",
     {ext(scan::AltQ), ext(scan::AltW), ext(scan::AltE), ext(scan::AltR), ext(scan::AltT),
      ext(scan::AltY), ext(scan::AltU), ext(scan::AltI), ext(scan::AltO), ext(scan::AltP)}},
    {"\033a\033s\033d\033f\033g\033h\033j\033k\033l",
     {ext(scan::AltA), ext(scan::AltS), ext(scan::AltD), ext(scan::AltF), ext(scan::AltG),
      ext(scan::AltH), ext(scan::AltJ), ext(scan::AltK), ext(scan::AltL)}},
    {"\033z\033x\033c\033v\033b\033n\033m",
     {ext(scan::AltZ), ext(scan::AltX), ext(scan::AltC), ext(scan::AltV), ext(scan::AltB),
      ext(scan::AltN), ext(scan::AltM)}},
    {"\033Q\033L\033M", {ext(scan::AltQ), ext(scan::AltL), ext(scan::AltM)}},
    {"\0331\0332\0333\0334\0335\0336\0337\0338\0339\0330",
     {ext(scan::Alt1), ext(scan::Alt2), ext(scan::Alt3), ext(scan::Alt4), ext(scan::Alt5),
      ext(scan::Alt6), ext(scan::Alt7), ext(scan::Alt8), ext(scan::Alt9), ext(scan::Alt0)}},
    {"\033-\033=", {ext(scan::AltMinus), ext(scan::AltEquals)}},
    {"\033,z", {ch('z')}},
    // Alt with a control key is that key with Alt, never Esc and then the key: Alt+Enter, Alt+
    // Backspace and Alt+Tab give the PC's pairs (which nothing recognises), Ctrl+Alt with a
    // letter gives Alt with the letter, and Alt+Space a space.
    {"\033\r", {ext(scan::Enter)}},
    {"\033\x7f", {ext(scan::Backspace)}},
    {"\033\b", {ext(scan::Backspace)}},
    {"\033\t", {ext(scan::AltTab)}},
    {"\033\x01\033\x03\033\x15\033\x1a",
     {ext(scan::AltA), ext(scan::AltC), ext(scan::AltU), ext(scan::AltZ)}},
    {"\033\n", {ext(scan::AltJ)}},
    {"\033 ", {ch(' ')}},
    {"\033\0z"sv, {ch('z')}},
    {"\033\x1c\033\x1fz", {ch('z')}},
    // Alt with a character beyond ASCII: no key, and none of its bytes is a key either.
    {"\033\xc3\xa9z", {ch('z')}},
    {"\033\xe2\x82\xacz", {ch('z')}},
    {"\033\xc3\033[A", {ext(scan::Up)}},
    {"\033\x80z", {ch('z')}},
    // Esc typed twice: a held Esc repeats, each one erases.
    {"\033\033x", {esc, ext(scan::AltX)}},
    // The LF or NUL a terminal sends right after the CR of Enter is part of that Enter.
    {"\r\nz", {enter, ch('z')}},
    {"\r\0z"sv, {enter, ch('z')}},
    {"\033\r\nz", {ext(scan::Enter), ch('z')}},
    {"\r\r\n\r\n", {enter, enter, enter}},
    {"\r\n\n\r\0\0"sv, {enter, ch(10), enter, ext(scan::Ctrl2)}},
    {"\n\r", {ch(10), enter}},
    {"\0\r"sv, {ext(scan::Ctrl2), enter}},
    {"\033[1\r\n", {enter}},
    // UTF-8 onto code page 437.
    {"\xc3\xa9", {ch(130)}},
    {"\xc3\xbf", {ch(152)}},
    {"\xe2\x96\x91", {ch(176)}},
    {"\xe2\x98\xba", {ch(1)}},
    {"\xe2\x99\xa5", {ch(3)}},
    {"\xe2\x8c\x82", {ch(127)}},
    {"\xce\xb1", {ch(224)}},
    {"\xc2\xa0", {ch(255)}},
    {"a\xc3\xa9 b", {ch('a'), ch(130), ch(' '), ch('b')}},
    // Characters the code page lacks: a key that says so, never nothing.
    {"\xc5\x91z", {keys::Unrepresentable, ch('z')}},  // o with double acute
    {"\xe2\x82\xacz", {keys::Unrepresentable, ch('z')}},
    {"\xe6\x97\xa5z", {keys::Unrepresentable, ch('z')}},
    {"\xf0\x9f\x98\x80z", {keys::Unrepresentable, ch('z')}},
    {"\033[200~a\xc5\x91\033[201~", {ch('a'), keys::Unrepresentable}},
    // What is not UTF-8 gives no key.
    {"\x80z", {ch('z')}},
    {"\xc0\x80z", {ch('z')}},
    {"\xc1\xa9z", {ch('z')}},          // 'i' in two bytes
    {"\xe0\x83\xa9z", {ch('z')}},      // U+00E9 in three bytes
    {"\xf0\x80\x83\xa9z", {ch('z')}},  // and in four
    {"\xf4\x90\x80\x80z", {ch('z')}},  // past U+10FFFF
    {"\xed\xa0\x80z", {ch('z')}},
    {"\xf8\xff\xfez", {ch('z')}},
    {"\xe2\x82z", {ch('z')}},
    {"\xc3\033[A", {ext(scan::Up)}},
    // Unknown and malformed sequences go whole; what follows decodes.
    {"\033[9~z", {ch('z')}},
    {"\033[999~z", {ch('z')}},
    {"\033[1;99Az", {ch('z')}},
    {"\033[?1Az", {ch('z')}},
    {"\033[2;5Az", {ch('z')}},
    {"\033[1;2;3Az", {ch('z')}},
    {"\033[15;17~z", {ch('z')}},
    {"\033[qz", {ch('z')}},
    {"\033[[Zz", {ch('z')}},
    {"\033[201~z", {ch('z')}},
    {"\033Ozz", {ch('z')}},
    {"\033[1\r", {enter}},
    {"\033[1\033[B", {ext(scan::Down)}},
    {"\033[[\rz", {enter, ch('z')}},
    {"\033[1111111111111111111111111111111111111111Az", {ch('z')}},
    {"\033[1111111111111111111111111111111111111111\rz", {enter, ch('z')}},
    // Several keys in one read keep their order.
    {"a\033[Ab\033OP\r", {ch('a'), ext(scan::Up), ch('b'), ext(scan::F1), enter}},
    // Bracketed paste: characters only, escape bytes included; its line ends are dropped, the
    // first of them told once for them all.
    {"\033[200~a\033[Ab\r\n\033[201~\033[A",
     {ch('a'), esc, ch('['), ch('A'), ch('b'), keys::PastedLineEnd, ext(scan::Up)}},
    {"\033[200~1\r2\n3\r\n\033[201~\r\033[200~\n\033[201~",
     {ch('1'), keys::PastedLineEnd, ch('2'), ch('3'), enter, keys::PastedLineEnd}},
    {"\033[200~\033\033[201~", {esc}},
    {"\033[200~\033[20x\033[201~", {esc, ch('['), ch('2'), ch('0'), ch('x')}},
    {"\033[200~\033[201\033[201~", {esc, ch('['), ch('2'), ch('0'), ch('1')}},
    {"\033[200~\xc3\xa9\x7f\t\0\033[201~"sv, {ch(130), backspace, tab, ext(scan::Ctrl2)}},
    {"\033[200~\033OP\033[201~", {esc, ch('O'), ch('P')}},
    // The kitty keyboard protocol's keys ("disambiguate"): on the pairs the same keys give
    // without it.
    {"\033[27u", {esc}},
    {"\033[27;1u\033[27;129u", {esc, esc}},  // Num Lock is no modifier
    {"\033[97;3u\033[65;3u\033[97;4u", {ext(scan::AltA), ext(scan::AltA), ext(scan::AltA)}},
    {"\033[97;5u\033[99;5u\033[122;5u", {ch(1), ch(3), ch(26)}},
    {"\033[97;7u", {ext(scan::AltA)}},  // Ctrl+Alt with a letter is Alt with it
    // Super, Hyper and Meta count as Alt.
    {"\033[97;9u\033[97;17u\033[97;33u", {ext(scan::AltA), ext(scan::AltA), ext(scan::AltA)}},
    {"\033[13;3u\033[127;3u\033[9;3u", {ext(scan::Enter), ext(scan::Backspace), ext(scan::AltTab)}},
    {"\033[13;5u\033[32;5u", {enter, ext(scan::Ctrl2)}},
    {"\033[49;3u\033[61;3u", {ext(scan::Alt1), ext(scan::AltEquals)}},
    {"\033[97;2u\033[97;65u", {ch('A'), ch('a')}},  // Shift; Caps Lock is no modifier
    {"\033[57399u\033[57408u\033[57410u\033[57414u", {ch('0'), ch('9'), ch('/'), enter}},
    {"\033[57417u\033[57426u\033[57423;5u", {ext(scan::Left), ext(scan::Del), ext(scan::CtrlHome)}},
    {"\033[233u\033[233;3u\033[8364u", {ch(130), keys::Unrepresentable}},
    {"\033[97:65;3u\033[97;3:1u", {ext(scan::AltA), ext(scan::AltA)}},  // fields not asked for
    {"\033[57427u\033[57441u\033[1114112u\033[97;300u\033[;5u", {}},    // no pair, or no key
    {"\033[4294967393u", {}},  // 2^32 + 97: no key, not an 'a' that wrapped round
    // The terminal's answers to queries are no keys, and the keys around them stay.
    {"1\033[?0u2\033[?62;22c3\033[?1;2c", {ch('1'), ch('2'), ch('3')}},
};

TEST(KeyDecoder, DecodesEachSequenceAtItsLastByte) {
  for (const Case& c : completeSequences) {
    KeyDecoder decoder;
    feed(decoder, c.bytes);
    EXPECT_EQ(describe(drain(decoder)), describe(c.keys)) << printable(c.bytes);
    EXPECT_EQ(decoder.pendingBytes(), 0u) << printable(c.bytes);
    EXPECT_FALSE(decoder.pendingDeadline()) << printable(c.bytes);
    EXPECT_FALSE(decoder.inPaste()) << printable(c.bytes);
  }
}

TEST(KeyDecoder, DecodesTheSameWhenSplitAcrossReads) {
  for (const Case& c : completeSequences) {
    for (std::size_t split = 1; split < c.bytes.size(); ++split) {
      KeyDecoder decoder;
      feed(decoder, c.bytes.substr(0, split));
      decoder.timeout(justBefore);  // the second read comes a moment later
      Keys keys = drain(decoder);
      feed(decoder, c.bytes.substr(split));
      for (const Key& k : drain(decoder)) keys.push_back(k);
      EXPECT_EQ(describe(keys), describe(c.keys)) << printable(c.bytes) << " split at " << split;
    }
    KeyDecoder byteByByte;
    for (const char b : c.bytes) {
      byteByByte.add(static_cast<std::uint8_t>(b));
      byteByByte.timeout(justBefore);
    }
    EXPECT_EQ(describe(drain(byteByByte)), describe(c.keys)) << printable(c.bytes) << " bytewise";
  }
}

struct QuietCase {
  std::string_view bytes;
  Keys beforeQuiet;
  Keys atQuiet;
};

// Input that only the quiet after it decides.
const std::vector<QuietCase> quietCases = {
    {"\033", {}, {esc}},
    {"a\033", {ch('a')}, {esc}},
    {"\033\033", {}, {esc, esc}},
    {"\033O", {}, {ext(scan::AltO)}},  // Alt+O, which is also how SS3 starts
    {"\033[", {}, {}},
    {"\033[1;5", {}, {}},
    {"\033\033[", {}, {}},
    {"\033\033O", {}, {esc, ext(scan::AltO)}},
    {"\033[11111111111111111111111111111111", {}, {}},
};

TEST(KeyDecoder, ResolvesWhatWaitsOnlyWhenTheInputHasBeenQuietLongEnough) {
  for (const QuietCase& c : quietCases) {
    KeyDecoder decoder;
    feed(decoder, c.bytes);
    EXPECT_EQ(describe(drain(decoder)), describe(c.beforeQuiet)) << printable(c.bytes);
    EXPECT_EQ(decoder.pendingDeadline(), KeyDecoder::escapeTimeout) << printable(c.bytes);
    decoder.timeout(justBefore);
    EXPECT_EQ(decoder.pendingDeadline(), milliseconds{1}) << printable(c.bytes);
    EXPECT_FALSE(decoder.hasKey()) << printable(c.bytes);
    decoder.timeout(KeyDecoder::escapeTimeout);
    EXPECT_EQ(describe(drain(decoder)), describe(c.atQuiet)) << printable(c.bytes);
    EXPECT_FALSE(decoder.pendingDeadline()) << printable(c.bytes);
    feed(decoder, "12");  // what follows the quiet is typed on its own
    EXPECT_EQ(describe(drain(decoder)), describe({ch('1'), ch('2')})) << printable(c.bytes);
  }
}

TEST(KeyDecoder, EachByteRestartsTheQuietTime) {
  KeyDecoder decoder;
  feed(decoder, "\033");
  decoder.timeout(milliseconds{30});
  EXPECT_EQ(decoder.pendingDeadline(), milliseconds{20});
  feed(decoder, "[");
  EXPECT_EQ(decoder.pendingDeadline(), KeyDecoder::escapeTimeout);
  decoder.timeout(milliseconds{30});
  feed(decoder, "A");
  EXPECT_EQ(describe(drain(decoder)), describe({ext(scan::Up)}));
}

TEST(KeyDecoder, EscThenAKeyAfterTheQuietAreTwoKeys) {
  KeyDecoder decoder;
  feed(decoder, "\033");
  decoder.timeout(KeyDecoder::escapeTimeout);
  feed(decoder, "[A");
  EXPECT_EQ(describe(drain(decoder)), describe({esc, ch('['), ch('A')}));
}

TEST(KeyDecoder, EscThenAControlKeyAfterTheQuietAreTwoKeys) {
  const std::vector<Case> cases = {
      {"\r", {esc, enter}},
      {"\x7f", {esc, backspace}},
      {"\t", {esc, tab}},
      {"\x03", {esc, ch(3)}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    feed(decoder, "\033");
    decoder.timeout(KeyDecoder::escapeTimeout);
    feed(decoder, c.bytes);
    EXPECT_EQ(describe(drain(decoder)), describe(c.keys)) << printable(c.bytes);
  }
}

TEST(KeyDecoder, AnLfOrNulAfterTheQuietIsAKeyOfItsOwn) {
  const std::vector<Case> cases = {
      {"\r\n", {enter, ch(10)}},
      {"\r\0"sv, {enter, ext(scan::Ctrl2)}},
      {"\033\r\n", {ext(scan::Enter), ch(10)}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    feed(decoder, c.bytes.substr(0, c.bytes.size() - 1));
    EXPECT_FALSE(decoder.pendingDeadline()) << "nothing is held back for it";
    decoder.timeout(KeyDecoder::escapeTimeout);
    feed(decoder, c.bytes.substr(c.bytes.size() - 1));
    EXPECT_EQ(describe(drain(decoder)), describe(c.keys)) << printable(c.bytes);
  }
}

TEST(KeyDecoder, APasteWhoseEndNeverComesEndsAfterAQuietSecond) {
  struct CutCase {
    std::string_view pasted;  // from the paste's start to where the connection was cut
    Keys inPaste;
  };
  const std::vector<CutCase> cases = {
      {"\033[200~ab", {ch('a'), ch('b')}}, {"\033[200~a\033", {ch('a')}},
      {"\033[200~a\033[20", {ch('a')}},    {"\033[200~a\033[201", {ch('a')}},
      {"\033[200~a\xe2\x96", {ch('a')}},   {"\033[200~", {}},
  };
  for (const CutCase& c : cases) {
    KeyDecoder decoder;
    feed(decoder, c.pasted);
    EXPECT_EQ(describe(drain(decoder)), describe(c.inPaste)) << printable(c.pasted);
    decoder.timeout(KeyDecoder::pasteTimeout - milliseconds{1});
    EXPECT_TRUE(decoder.inPaste()) << printable(c.pasted);
    decoder.timeout(KeyDecoder::pasteTimeout);
    EXPECT_FALSE(decoder.inPaste()) << printable(c.pasted);
    EXPECT_EQ(decoder.pendingBytes(), 0u) << "what was held of the end is dropped";
    // Keys again: the cursor key moves, Esc erases, Enter after Alt is no Enter.
    feed(decoder, "\033[D1\033\r\033[201~~");
    decoder.timeout(KeyDecoder::escapeTimeout);
    EXPECT_EQ(describe(drain(decoder)),
              describe({ext(scan::Left), ch('1'), ext(scan::Enter), ch('~')}))
        << printable(c.pasted);
  }
}

TEST(KeyDecoder, APasteIsNotEndedByAPauseShorterThanTheQuietSecond) {
  constexpr milliseconds pause = KeyDecoder::pasteTimeout - milliseconds{1};
  KeyDecoder decoder;
  feed(decoder, "\033[200~ab\033[20");
  decoder.timeout(pause);
  EXPECT_EQ(describe(drain(decoder)), describe({ch('a'), ch('b')}));
  EXPECT_FALSE(decoder.pendingDeadline());  // nothing to resolve: only the paste's end may follow
  feed(decoder, "1~\033[A");
  EXPECT_EQ(describe(drain(decoder)), describe({ext(scan::Up)}));
  EXPECT_FALSE(decoder.inPaste());

  feed(decoder, "\033[200~x\033");  // a pasted ESC at the end of one read
  decoder.timeout(pause);
  EXPECT_EQ(describe(drain(decoder)), describe({ch('x')}));
  feed(decoder, "\033[201~\033");
  decoder.timeout(KeyDecoder::escapeTimeout);
  EXPECT_EQ(describe(drain(decoder)), describe({esc, esc}));
}

TEST(KeyDecoder, ClearDropsKeysAndEveryPartialState) {
  KeyDecoder decoder;
  feed(decoder, "ab\033[1");
  decoder.clear();
  EXPECT_FALSE(decoder.hasKey());
  EXPECT_FALSE(decoder.pendingDeadline());
  feed(decoder, "5~");
  EXPECT_EQ(describe(drain(decoder)), describe({ch('5'), ch('~')}));

  feed(decoder, "\033[200~ab");
  decoder.clear();
  feed(decoder, "\033[A\xe2");
  decoder.clear();
  feed(decoder, "\x96\x91z");
  EXPECT_EQ(describe(drain(decoder)), describe({ch('z')}));
}

TEST(KeyDecoder, HoldsABoundedAmountOfAnEndlessSequence) {
  KeyDecoder decoder;
  feed(decoder, "\033[");
  for (int i = 0; i < 10000; ++i) {
    decoder.add('1');
    ASSERT_LE(decoder.pendingBytes(), KeyDecoder::maxPending);
  }
  EXPECT_TRUE(decoder.pendingDeadline());
  feed(decoder, ";5Dx");
  EXPECT_EQ(describe(drain(decoder)), describe({ch('x')}));
}

// What a full-screen view reads: Shift where the sequence says so, mouse reports in SGR form.
std::vector<KeyInput> drainInputs(KeyDecoder& decoder) {
  std::vector<KeyInput> inputs;
  while (const std::optional<KeyInput> input = decoder.nextInput()) inputs.push_back(*input);
  return inputs;
}

TEST(KeyDecoderInputs, ShiftIsToldWhereTheSequenceCarriesIt) {
  struct ShiftCase {
    std::string_view bytes;
    KeyStroke stroke;
  };
  for (const ShiftCase& c : std::initializer_list<ShiftCase>{
           {"\x1b[D", {ext(scan::Left), false}},
           {"\x1b[1;2D", {ext(scan::Left), true}},
           {"\x1b[1;2C", {ext(scan::Right), true}},
           {"\x1b[d", {ext(scan::Left), true}},  // rxvt
           {"\x1bO2C", {ext(scan::Right), true}},
           {"\x1b[5;2~", {ext(scan::PgUp), true}},
           {"\x1b[1;5D", {ext(scan::CtrlLeft), false}},
           {"\x1b[1;6D", {ext(scan::CtrlLeft), true}},
           {"A", {ch('A'), false}},
       }) {
    KeyDecoder decoder;
    feed(decoder, c.bytes);
    EXPECT_EQ(drainInputs(decoder), std::vector<KeyInput>{c.stroke}) << printable(c.bytes);
  }
}

TEST(KeyDecoderInputs, MouseReportsComeOutAsPointerReports) {
  using Action = PointerReport::Action;
  struct MouseCase {
    std::string_view bytes;
    std::optional<PointerReport> report;
  };
  for (const MouseCase& c : std::initializer_list<MouseCase>{
           {"\x1b[<0;45;6M", PointerReport{Action::Press, 0, 6, 45}},
           {"\x1b[<0;45;6m", PointerReport{Action::Release, 0, 6, 45}},
           {"\x1b[<2;1;1M", PointerReport{Action::Press, 2, 1, 1}},
           {"\x1b[<32;50;7M", PointerReport{Action::Drag, 0, 7, 50}},
           {"\x1b[<64;120;40M", PointerReport{Action::WheelUp, 0, 40, 120}},
           {"\x1b[<65;999;999M", PointerReport{Action::WheelDown, 1, 999, 999}},
           {"\x1b[<66;3;3M", std::nullopt},  // sideways
           {"\x1b[<64;3;3m", std::nullopt},
           {"\x1b[<0;0;3M", std::nullopt},
           {"\x1b[<0;3M", std::nullopt},
           {"\x1b[<0;3;3;3M", std::nullopt},
           {"\x1b[<0;3;3~", std::nullopt},
           // The older form, each byte 32 more than its number (terminals without 1006).
           {"\x1b[M !!", PointerReport{Action::Press, 0, 1, 1}},
           {"\x1b[M#M%", PointerReport{Action::Release, 0, 5, 45}},
           {"\x1b[M`5%", PointerReport{Action::WheelUp, 0, 5, 21}},
       }) {
    KeyDecoder decoder;
    feed(decoder, c.bytes);
    feed(decoder, "x");  // whatever follows is a key of its own
    std::vector<KeyInput> expected;
    if (c.report) expected.push_back(*c.report);
    expected.push_back(KeyStroke{ch('x')});
    EXPECT_EQ(drainInputs(decoder), expected) << printable(c.bytes);
  }
}

TEST(KeyDecoderInputs, TheEditorsKeysPassOverMouseReports) {
  KeyDecoder decoder;
  feed(decoder, "a\x1b[<0;5;5Mb\x1b[<65;1;1M");
  EXPECT_EQ(drain(decoder), (Keys{ch('a'), ch('b')}));
  EXPECT_FALSE(decoder.hasKey());
}

TEST(KeyDecoderInputs, AMouseReportSplitAcrossReadsDecodesWhole) {
  KeyDecoder decoder;
  feed(decoder, "\x1b[<0;4");
  decoder.timeout(justBefore);
  EXPECT_FALSE(decoder.hasKey());
  feed(decoder, "5;6M");
  const std::vector<KeyInput> expected{PointerReport{PointerReport::Action::Press, 0, 6, 45}};
  EXPECT_EQ(drainInputs(decoder), expected);
}

}  // namespace
}  // namespace tindre::platform::vt

namespace tindre::platform::vt {
namespace {

TEST(KeyDecoderEscTime, TheEnvironmentsTextGivesTheEscTimeOrTheDefault) {
  using std::chrono::milliseconds;
  const struct {
    std::optional<std::string_view> text;
    milliseconds time;
  } cases[] = {
      {"200", milliseconds{200}},
      {"0", milliseconds{0}},
      {"10000", milliseconds{10000}},
      {"10001", KeyDecoder::escapeTimeout},
      {"", KeyDecoder::escapeTimeout},
      {"-5", KeyDecoder::escapeTimeout},
      {"20ms", KeyDecoder::escapeTimeout},
      {" 20", KeyDecoder::escapeTimeout},
      {"99999999999999999999", KeyDecoder::escapeTimeout},
      {std::nullopt, KeyDecoder::escapeTimeout},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.value_or("(unset)"));
    EXPECT_EQ(KeyDecoder::escapeTimeFrom(c.text), c.time);
  }
}

// A longer Esc time holds ESC and the key after it together for that long, and no longer.
TEST(KeyDecoderEscTime, ALongerEscTimeHoldsTheSequenceTogether) {
  using std::chrono::milliseconds;
  KeyDecoder decoder{milliseconds{300}};
  decoder.add(0x1b);
  EXPECT_EQ(decoder.pendingDeadline(), milliseconds{300});
  decoder.timeout(milliseconds{150});
  EXPECT_FALSE(decoder.hasKey()) << "not yet Esc";
  for (const char c : std::string_view("[D")) decoder.add(static_cast<std::uint8_t>(c));
  EXPECT_EQ(decoder.next(), keys::extended(scan::Left));
  decoder.add(0x1b);
  decoder.timeout(milliseconds{300});
  EXPECT_EQ(decoder.next(), keys::Esc);
}

}  // namespace
}  // namespace tindre::platform::vt

namespace tindre::platform::vt {
namespace {

TEST(KeyDecoderReplies, TheAnswersToTheQueriesAreNoted) {
  KeyDecoder decoder;
  EXPECT_FALSE(decoder.replies().keyboardProtocol);
  for (const char c : std::string_view("\033[?1;2c")) decoder.add(static_cast<std::uint8_t>(c));
  EXPECT_TRUE(decoder.replies().deviceAttributes);
  EXPECT_FALSE(decoder.replies().keyboardProtocol);
  for (const char c : std::string_view("\033[?5u")) decoder.add(static_cast<std::uint8_t>(c));
  EXPECT_TRUE(decoder.replies().keyboardProtocol);
  EXPECT_FALSE(decoder.hasKey());
}

// A paste's edges stand around its keys for a view that takes it whole; the keys stay as they
// are for the editor, which passes over the edges.
TEST(KeyDecoderInputs, APasteComesBetweenItsEdgesAndACutOneIsEndedToo) {
  const KeyInput begins = PasteEdge{true}, ends = PasteEdge{false};
  KeyDecoder decoder;
  feed(decoder, "x\033[200~q\033\r\n\033[201~w");
  EXPECT_EQ(drainInputs(decoder),
            (std::vector<KeyInput>{KeyStroke{ch('x')}, begins, KeyStroke{ch('q')},
                                   KeyStroke{esc}, KeyStroke{keys::PastedLineEnd}, ends,
                                   KeyStroke{ch('w')}}));
  feed(decoder, "\033[200~ab");
  EXPECT_EQ(drainInputs(decoder),
            (std::vector<KeyInput>{begins, KeyStroke{ch('a')}, KeyStroke{ch('b')}}));
  decoder.timeout(KeyDecoder::pasteTimeout);
  EXPECT_EQ(drainInputs(decoder), std::vector<KeyInput>{ends}) << "the cut paste ends";
}

}  // namespace
}  // namespace tindre::platform::vt
