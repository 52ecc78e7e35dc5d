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

constexpr Key ext(std::uint8_t scan) {
  return {0, scan};
}
constexpr Key ch(std::uint8_t code) {
  return {code, 0};
}
constexpr Key enter{13, 28}, backspace{8, 14}, tab{9, 15}, esc{27, 1};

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
    {"\0"sv, {ext(3)}},
    {"\x03", {ch(3)}},
    {"\n", {ch(10)}},
    {"\x1c\x1d\x15", {ch(28), ch(29), ch(21)}},
    // Cursor and editing keys, xterm, application mode, VT220 and rxvt.
    {"\033[A", {ext(72)}},
    {"\033[B", {ext(80)}},
    {"\033[C", {ext(77)}},
    {"\033[D", {ext(75)}},
    {"\033[H", {ext(71)}},
    {"\033[F", {ext(79)}},
    {"\033OA", {ext(72)}},
    {"\033OB", {ext(80)}},
    {"\033OC", {ext(77)}},
    {"\033OD", {ext(75)}},
    {"\033OH", {ext(71)}},
    {"\033OF", {ext(79)}},
    {"\033[1~", {ext(71)}},
    {"\033[2~", {ext(82)}},
    {"\033[3~", {ext(83)}},
    {"\033[4~", {ext(79)}},
    {"\033[5~", {ext(73)}},
    {"\033[6~", {ext(81)}},
    {"\033[7~", {ext(71)}},
    {"\033[8~", {ext(79)}},
    // Function keys.
    {"\033OP", {ext(59)}},
    {"\033OQ", {ext(60)}},
    {"\033OR", {ext(61)}},
    {"\033OS", {ext(62)}},
    {"\033[11~", {ext(59)}},
    {"\033[12~", {ext(60)}},
    {"\033[13~", {ext(61)}},
    {"\033[14~", {ext(62)}},
    {"\033[15~", {ext(63)}},
    {"\033[17~", {ext(64)}},
    {"\033[18~", {ext(65)}},
    {"\033[19~", {ext(66)}},
    {"\033[20~", {ext(67)}},
    {"\033[21~", {ext(68)}},
    {"\033[23~", {ext(133)}},
    {"\033[24~", {ext(134)}},
    {"\033[[A", {ext(59)}},
    {"\033[[B", {ext(60)}},
    {"\033[[C", {ext(61)}},
    {"\033[[D", {ext(62)}},
    {"\033[[E", {ext(63)}},
    // Function keys with modifiers: xterm parameters, older xterm SS3, rxvt finals and F13..F20.
    {"\033[1;2P", {ext(84)}},
    {"\033[1;2Q", {ext(85)}},
    {"\033[1;5P", {ext(94)}},
    {"\033[1;5S", {ext(97)}},
    {"\033[1;3P", {ext(104)}},
    {"\033[1;3R", {ext(106)}},
    {"\033O2P", {ext(84)}},
    {"\033O5Q", {ext(95)}},
    {"\033O1;3S", {ext(107)}},
    {"\033[15;2~", {ext(88)}},
    {"\033[15;5~", {ext(98)}},
    {"\033[15;3~", {ext(108)}},
    {"\033[21;2~", {ext(93)}},
    {"\033[21;5~", {ext(103)}},
    {"\033[21;3~", {ext(113)}},
    {"\033[23;2~", {ext(135)}},
    {"\033[24;2~", {ext(136)}},
    {"\033[23;5~", {ext(137)}},
    {"\033[24;5~", {ext(138)}},
    {"\033[23;3~", {ext(139)}},
    {"\033[24;3~", {ext(140)}},
    {"\033[15;6~", {ext(98)}},   // Ctrl+Shift: Ctrl wins
    {"\033[15;7~", {ext(108)}},  // Ctrl+Alt: Alt wins
    {"\033[15;9~", {ext(108)}},  // Meta counts as Alt
    {"\033[25~", {ext(86)}},
    {"\033[26~", {ext(87)}},
    {"\033[28~", {ext(88)}},
    {"\033[29~", {ext(89)}},
    {"\033[31~", {ext(90)}},
    {"\033[32~", {ext(91)}},
    {"\033[33~", {ext(92)}},
    {"\033[34~", {ext(93)}},
    {"\033[11^", {ext(94)}},
    {"\033[21^", {ext(103)}},
    {"\033[15$", {ext(88)}},
    {"\033[23$", {ext(135)}},
    {"\033[24$", {ext(136)}},
    {"\033[23^", {ext(137)}},
    {"\033[24^", {ext(138)}},
    {"\033[15@", {ext(98)}},
    {"\033\033OP", {ext(104)}},
    {"\033\033[21~", {ext(113)}},
    {"\033\033[24~", {ext(140)}},
    // Cursor keys with modifiers.
    {"\033[1;5D", {ext(115)}},
    {"\033[1;5C", {ext(116)}},
    {"\033[1;5F", {ext(117)}},
    {"\033[4;5~", {ext(117)}},
    {"\033[6;5~", {ext(118)}},
    {"\033[1;5H", {ext(119)}},
    {"\033[5;5~", {ext(132)}},
    {"\033[1;2A", {ext(72)}},
    {"\033[1;2F", {ext(79)}},
    {"\033[2;2~", {ext(82)}},
    {"\033[5^", {ext(132)}},
    {"\033[6^", {ext(118)}},
    {"\033[7^", {ext(119)}},
    {"\033[8^", {ext(117)}},
    {"\033[7$", {ext(71)}},
    {"\033[3$", {ext(83)}},
    {"\033[a", {ext(72)}},
    {"\033[b", {ext(80)}},
    {"\033[c", {ext(77)}},
    {"\033[d", {ext(75)}},
    {"\033Oc", {ext(116)}},
    {"\033Od", {ext(115)}},
    {"\033[Z", {ext(15)}},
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
     {ext(16), ext(17), ext(18), ext(19), ext(20), ext(21), ext(22), ext(23), ext(24), ext(25)}},
    {"\033a\033s\033d\033f\033g\033h\033j\033k\033l",
     {ext(30), ext(31), ext(32), ext(33), ext(34), ext(35), ext(36), ext(37), ext(38)}},
    {"\033z\033x\033c\033v\033b\033n\033m",
     {ext(44), ext(45), ext(46), ext(47), ext(48), ext(49), ext(50)}},
    {"\033Q\033L\033M", {ext(16), ext(38), ext(50)}},
    {"\0331\0332\0333\0334\0335\0336\0337\0338\0339\0330",
     {ext(120), ext(121), ext(122), ext(123), ext(124), ext(125), ext(126), ext(127), ext(128),
      ext(129)}},
    {"\033-\033=", {ext(130), ext(131)}},
    {"\033,z", {ch('z')}},
    // Esc typed just before a control byte, or twice before a letter.
    {"\033\r", {esc, enter}},
    {"\033\x7f", {esc, backspace}},
    {"\033\033x", {esc, ext(45)}},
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
    // Characters the code page lacks, and what is not UTF-8.
    {"\xe2\x82\xacz", {ch('z')}},
    {"\xe6\x97\xa5z", {ch('z')}},
    {"\xf0\x9f\x98\x80z", {ch('z')}},
    {"\x80z", {ch('z')}},
    {"\xc0\x80z", {ch('z')}},
    {"\xc1\xa9z", {ch('z')}},          // 'i' in two bytes
    {"\xe0\x83\xa9z", {ch('z')}},      // U+00E9 in three bytes
    {"\xf0\x80\x83\xa9z", {ch('z')}},  // and in four
    {"\xf4\x90\x80\x80z", {ch('z')}},  // past U+10FFFF
    {"\xed\xa0\x80z", {ch('z')}},
    {"\xf8\xff\xfez", {ch('z')}},
    {"\xe2\x82z", {ch('z')}},
    {"\xc3\033[A", {ext(72)}},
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
    {"\033[1\033[B", {ext(80)}},
    {"\033[[\rz", {enter, ch('z')}},
    {"\033[1111111111111111111111111111111111111111Az", {ch('z')}},
    {"\033[1111111111111111111111111111111111111111\rz", {enter, ch('z')}},
    // Several keys in one read keep their order.
    {"a\033[Ab\033OP\r", {ch('a'), ext(72), ch('b'), ext(59), enter}},
    // Bracketed paste: characters only, escape bytes included.
    {"\033[200~a\033[Ab\r\n\033[201~\033[A",
     {ch('a'), esc, ch('['), ch('A'), ch('b'), enter, ch(10), ext(72)}},
    {"\033[200~\033\033[201~", {esc}},
    {"\033[200~\033[20x\033[201~", {esc, ch('['), ch('2'), ch('0'), ch('x')}},
    {"\033[200~\033[201\033[201~", {esc, ch('['), ch('2'), ch('0'), ch('1')}},
    {"\033[200~\xc3\xa9\x7f\t\0\033[201~"sv, {ch(130), backspace, tab, ext(3)}},
    {"\033[200~\033OP\033[201~", {esc, ch('O'), ch('P')}},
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
    {"\033O", {}, {ext(24)}},  // Alt+O, which is also how SS3 starts
    {"\033[", {}, {}},
    {"\033[1;5", {}, {}},
    {"\033\033[", {}, {}},
    {"\033\033O", {}, {esc, ext(24)}},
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
  EXPECT_EQ(describe(drain(decoder)), describe({ext(72)}));
}

TEST(KeyDecoder, EscThenAKeyAfterTheQuietAreTwoKeys) {
  KeyDecoder decoder;
  feed(decoder, "\033");
  decoder.timeout(KeyDecoder::escapeTimeout);
  feed(decoder, "[A");
  EXPECT_EQ(describe(drain(decoder)), describe({esc, ch('['), ch('A')}));
}

TEST(KeyDecoder, APasteIsNotEndedByAPause) {
  KeyDecoder decoder;
  feed(decoder, "\033[200~ab\033[20");
  decoder.timeout(std::chrono::seconds{1});
  EXPECT_EQ(describe(drain(decoder)), describe({ch('a'), ch('b')}));
  EXPECT_FALSE(decoder.pendingDeadline());  // nothing to resolve: only the paste's end may follow
  feed(decoder, "1~\033[A");
  EXPECT_EQ(describe(drain(decoder)), describe({ext(72)}));
  EXPECT_FALSE(decoder.inPaste());

  feed(decoder, "\033[200~x\033");  // a pasted ESC at the end of one read
  decoder.timeout(std::chrono::seconds{1});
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

}  // namespace
}  // namespace tindre::platform::vt
