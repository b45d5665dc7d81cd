/*
 * Checks the Rijndael cipher, Base64 and URL encoding against published vectors, against the
 * openssl command line tool, and by round trips through the matching inverse function. The helpers
 * at the top convert between bytes and hex, make seeded random data, and hand data to openssl
 * through files in a scratch folder. Tests that compare with openssl need that program on the PATH
 * and stop at the first run that does not exit with 0. Random data comes from fixed seeds, so a
 * failure can be repeated.
 */
#include "base/Rijndael.h"
#include "base/security.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <boost/archive/iterators/dataflow_exception.hpp>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

// POSIX leaves it to the program to declare this variable; openssl() passes it on so that the
// child inherits the environment.
extern char** environ;

namespace {

using namespace kt::security;

// Reads two digits at a time, so "2b7e" gives the bytes 0x2b and 0x7e. A lone last digit is
// dropped by the loop bound, and a pair that does not start with a number makes std::stoi throw.
std::string fromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

std::string toHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The loop variable must be unsigned: with a signed char, a byte such as 0x80 would shift to a
    // negative index into digits.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string randomBytes(std::mt19937& rng, size_t n) {
    // The distribution works on int because the standard does not define it for character types.
    // The generator comes in by reference, so successive calls continue one sequence instead of
    // repeating the same bytes.
    std::uniform_int_distribution<int> byte(0, 255);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(byte(rng));
    return s;
}

void writeFile(const std::string& path, const std::string& data) {
    // The temporary stream is closed at the end of this statement, so the data is flushed before
    // openssl opens the file. Opening also truncates, which lets the loops reuse one file name.
    std::ofstream(path, std::ios::binary) << data;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty string, not an error, so callers check the exit
    // status of openssl first.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs openssl with an argument vector (no shell) and returns its exit status.
int openssl(std::vector<std::string> args) {
    args.insert(args.begin(), "openssl");
    // The pointers refer to the strings inside args, so args must not change once this vector is
    // being filled; the program name is therefore inserted before it.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(&a[0]);
    // posix_spawnp finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, "openssl", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and gives -1, the same result as a failed
    // start, so comparing with 0 covers both.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One block in lower-case hex, the form toHex produces. The key's length selects the variant: 32,
// 48 or 64 digits for 16, 24 or 32 bytes.
struct Fips197Case {
    const char* key;
    const char* plain;
    const char* cipher;
};

TEST(Cipher, MatchesFips197Vectors) {
    const Fips197Case cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
         "3925841d02dc09fbdc118597196a0b32"},
        {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
         "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
         "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const auto& c : cases) {
        const std::string key = fromHex(c.key);
        EXPECT_EQ(toHex(encryptRijndael(fromHex(c.plain), key)), c.cipher) << c.key;
        EXPECT_EQ(toHex(decryptRijndael(fromHex(c.cipher), key)), c.plain) << c.key;
    }
}

// Padding fills up the last block only: 16 bytes stay 16, and 17 become 32. Decryption does not
// remove it, so "abc" returns with 13 zero bytes and the caller must know the real length. A
// 20-byte key yields an empty string, while empty input throws.
TEST(Cipher, PadsWithZerosToWholeBlocks) {
    const std::string key(32, 'k');
    EXPECT_EQ(encryptRijndael(std::string(16, 'a'), key).size(), 16u);
    EXPECT_EQ(encryptRijndael(std::string(17, 'a'), key).size(), 32u);
    EXPECT_EQ(encryptRijndael("abc", std::string(20, 'k')), "");
    EXPECT_EQ(decryptRijndael(encryptRijndael("abc", key), key), std::string("abc") + std::string(13, '\0'));
    EXPECT_THROW(encryptRijndael("", key), std::runtime_error);
}

TEST(Cipher, ReportsMisuse) {
    const char key[32] = {};
    char buf[32] = {};
    CRijndael r;
    // Turns the outcome of a call into text, so that a call which fails to throw shows up as "no
    // error" in the comparison.
    auto message = [](auto&& f) {
        try {
            f();
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { r.Encrypt(buf, buf, 16); }), "Object not Initialized");
    EXPECT_EQ(message([&] { r.MakeKey(nullptr, CRijndael::sm_chain0, 16, 16); }), "Empty key");
    EXPECT_EQ(message([&] { r.MakeKey(key, CRijndael::sm_chain0, 20, 16); }), "Incorrect key length");
    EXPECT_EQ(message([&] { r.MakeKey(key, CRijndael::sm_chain0, 16, 20); }), "Incorrect block length");
    // The length checks below need a valid key first, since an object without one reports "Object
    // not Initialized". With 16-byte blocks, 24 leaves a remainder of 8; zero is refused too,
    // although it is a multiple.
    r.MakeKey(key, CRijndael::sm_chain0, 16, 16);
    EXPECT_EQ(message([&] { r.Encrypt(buf, buf, 24); }), "Data not multiple of Block Size");
    EXPECT_EQ(message([&] { r.Decrypt(buf, buf, 0); }), "Data not multiple of Block Size");
}

// AES in openssl has 16-byte blocks only, so the wider ones are checked by a round trip and by the
// round count. The longer of key and block decides that count: 16 and 16 give 10 rounds, 16 and 32
// give 14.
TEST(Cipher, WideBlocksRoundTripInEveryMode) {
    std::mt19937 rng(7);
    for (int keyLength : {16, 24, 32}) {
        for (int blockSize : {16, 24, 32}) {
            const std::string key = randomBytes(rng, keyLength);
            const std::string chain = randomBytes(rng, blockSize);
            const std::string plain = randomBytes(rng, blockSize * 5);
            for (int mode : {CRijndael::ECB, CRijndael::CBC, CRijndael::CFB}) {
                // Encryption and decryption use separate objects because the chained modes advance
                // the chain block, and both sides must start from the same one.
                CRijndael enc, dec;
                enc.MakeKey(key.data(), chain.data(), keyLength, blockSize);
                dec.MakeKey(key.data(), chain.data(), keyLength, blockSize);
                EXPECT_EQ(enc.GetRounds(), std::max(keyLength, blockSize) / 4 + 6);
                std::string cipher(plain.size(), '\0'), back(plain.size(), '\0');
                enc.Encrypt(plain.data(), &cipher[0], plain.size(), mode);
                dec.Decrypt(cipher.data(), &back[0], cipher.size(), mode);
                EXPECT_NE(cipher, plain);
                EXPECT_EQ(back, plain) << keyLength << " " << blockSize << " " << mode;
            }
        }
    }
}

// The chained modes keep their chain block across calls, so two halves equal one whole.
TEST(Cipher, ChainCarriesOverBetweenCalls) {
    std::mt19937 rng(11);
    const std::string key = randomBytes(rng, 16), chain = randomBytes(rng, 16), plain = randomBytes(rng, 64);
    for (int mode : {CRijndael::CBC, CRijndael::CFB}) {
        CRijndael whole, halves;
        whole.MakeKey(key.data(), chain.data(), 16, 16);
        halves.MakeKey(key.data(), chain.data(), 16, 16);
        std::string a(64, '\0'), b(64, '\0');
        whole.Encrypt(plain.data(), &a[0], 64, mode);
        halves.Encrypt(plain.data(), &b[0], 32, mode);
        halves.Encrypt(plain.data() + 32, &b[32], 32, mode);
        EXPECT_EQ(a, b);
    }
}

TEST(Cipher, AgreesWithOpensslOnRandomData) {
    limnex::test::ScratchFolder dir("limnex-security");
    std::mt19937 rng(2024);
    for (size_t keyLength : {16u, 24u, 32u}) {
        for (size_t n : {1u, 16u, 100u, 4096u}) {
            const std::string key = randomBytes(rng, keyLength), data = randomBytes(rng, n);
            std::string padded = data;
            // Rounds up to whole blocks, the same zero padding encryptRijndael applies: 1 becomes
            // 16, 100 becomes 112, and 4096 stays.
            padded.resize((n + 15) / 16 * 16, '\0');
            const std::string in = dir.file("plain"), out = dir.file("cipher");
            writeFile(in, padded);
            // Without -nopad openssl would append its own padding block and the lengths would
            // differ.
            ASSERT_EQ(openssl({"enc", "-aes-" + std::to_string(keyLength * 8) + "-ecb", "-nopad", "-K",
                               toHex(key), "-in", in, "-out", out}),
                      0);
            const std::string expected = readFile(out);
            EXPECT_EQ(toHex(encryptRijndael(data, key)), toHex(expected)) << keyLength << " " << n;
            EXPECT_EQ(decryptRijndael(expected, key), padded);
        }
    }
    // The chained modes against openssl's CBC and full-block CFB with the chain block as IV.
    const std::string key = randomBytes(rng, 16), iv = randomBytes(rng, 16), data = randomBytes(rng, 256);
    const std::pair<int, const char*> modes[] = {{CRijndael::CBC, "-aes-128-cbc"},
                                                 {CRijndael::CFB, "-aes-128-cfb"}};
    for (const auto& m : modes) {
        const std::string in = dir.file("plain"), out = dir.file("cipher");
        writeFile(in, data);
        ASSERT_EQ(
            openssl({"enc", m.second, "-nopad", "-K", toHex(key), "-iv", toHex(iv), "-in", in, "-out", out}),
            0);
        // A new object for each mode starts the chain at iv again. The 256 bytes are exactly 16
        // blocks, so no padding is needed.
        CRijndael r;
        r.MakeKey(key.data(), iv.data(), 16, 16);
        std::string cipher(data.size(), '\0');
        r.Encrypt(data.data(), &cipher[0], data.size(), m.first);
        EXPECT_EQ(toHex(cipher), toHex(readFile(out))) << m.second;
    }
}

TEST(Base64, MatchesRfc4648Vectors) {
    const std::pair<const char*, const char*> vectors[] = {{"", ""},
                                                           {"f", "Zg=="},
                                                           {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},
                                                           {"foob", "Zm9vYg=="},
                                                           {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"},
                                                           {"abc", "YWJj"},
                                                           {"ab", "YWI="}};
    for (const auto& v : vectors) {
        EXPECT_EQ(stringToBase64(v.first), v.second);
        EXPECT_EQ(base64ToString(v.second), v.first);
    }
    // Missing padding is accepted: two characters still give one byte and three give two.
    EXPECT_EQ(base64ToString("YQ"), "a");
    EXPECT_EQ(base64ToString("Zm8"), "fo");
}

TEST(Base64, RoundTripsBinaryWithTrailingZeros) {
    std::mt19937 rng(3);
    for (size_t n = 0; n < 70; ++n) {
        std::string data = randomBytes(rng, n);
        // Zero bytes at the end must survive, which a decoder that finds the length by trimming
        // zeros would get wrong. Lengths 0 to 69 cover the three possible remainders of a group.
        if (n > 3) data[n - 1] = data[n - 2] = '\0';
        EXPECT_EQ(base64ToString(stringToBase64(data)), data) << n;
    }
    EXPECT_EQ(base64ToString("AAAA"), std::string(3, '\0'));
}

TEST(Base64, RefusesMalformedText) {
    // The cases are a space, a lone character (6 bits, too few for a byte), a newline, text after
    // padding, padding in the middle, a byte above 127, a character of the URL-safe alphabet, and
    // leading padding.
    for (const char* bad : {"Y ", "Y", "Zm9v\n", "Zg==Zg==", "Z=g=", "Zm9\x80", "Zm-v", "====Zg"}) {
        EXPECT_THROW(base64ToString(bad), boost::archive::iterators::dataflow_exception) << bad;
    }
}

TEST(Base64, AgreesWithOpensslOnRandomData) {
    limnex::test::ScratchFolder dir("limnex-security");
    std::mt19937 rng(99);
    for (size_t n : {1u, 2u, 3u, 57u, 1000u}) {
        const std::string data = randomBytes(rng, n);
        const std::string in = dir.file("data"), out = dir.file("b64"), back = dir.file("back");
        writeFile(in, data);
        ASSERT_EQ(openssl({"base64", "-A", "-in", in, "-out", out}), 0);
        std::string expected = readFile(out);
        // A line end must go before decoding, because base64ToString throws on it.
        while (!expected.empty() && expected.back() == '\n')
            expected.pop_back();
        EXPECT_EQ(stringToBase64(data), expected);
        writeFile(out, stringToBase64(data));
        ASSERT_EQ(openssl({"base64", "-d", "-A", "-in", out, "-out", back}), 0);
        EXPECT_EQ(readFile(back), data);
        EXPECT_EQ(base64ToString(expected), data);
    }
}

TEST(UrlEncoding, KeepsOnlyTheUnreservedSetOfRfc3986) {
    const std::string unreserved = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
    EXPECT_EQ(urlEncode(unreserved), unreserved);
    EXPECT_EQ(urlEncode("a b&c"), "a%20b%26c");
    EXPECT_EQ(urlEncode(":/?#[]@"), "%3A%2F%3F%23%5B%5D%40");
    EXPECT_EQ(urlEncode("!$&'()*+,;="), "%21%24%26%27%28%29%2A%2B%2C%3B%3D");
    EXPECT_EQ(urlEncode("\xC3\xA9"), "%C3%A9");
    EXPECT_EQ(urlEncode(std::string(1, '\0')), "%00");
    std::string all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    const std::string encoded = urlEncode(all);
    // The 66 unreserved characters stay one byte long and the other 190 become three, which makes
    // 66 + 570 = 636.
    EXPECT_EQ(encoded.size(), unreserved.size() + 3 * (256 - unreserved.size()));
    EXPECT_EQ(urlDecode(encoded), all);
}

} // namespace
