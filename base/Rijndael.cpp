/*
 * Encrypts and decrypts data block by block with Rijndael, after one key expansion that fixes the
 * key size, block size and number of rounds. MakeKey must come first: it fills the round keys and
 * the chain block, and the ciphering methods and getters throw until it has succeeded. Encrypt and
 * Decrypt walk a buffer and hand each block to encryptState or decryptState, which work in place
 * on a local copy. Both directions share one chain block, so reading back in CBC or CFB what the
 * same object has just written needs another MakeKey with the same chain first.
 */
#include "base/Rijndael.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

const char* CRijndael::sm_szErrorMsg1 = "Object not Initialized";
const char* CRijndael::sm_szErrorMsg2 = "Data not multiple of Block Size";
const char CRijndael::sm_chain0[32] = {};

namespace {

// The field tables follow from GF(2^8) with the polynomial x^8 + x^4 + x^3 + x + 1 and generator 3; they are
// built once instead of being typed in.
struct Tables {
    // alog[i] is 3 to the power i. It has 256 entries because alog[255], which is 1 again, is read
    // for the inverse of 1.
    uint8_t alog[256];
    // The exponent for each non-zero value. Zero has no logarithm, so log[0] is only a filler and
    // the code handles zero apart.
    uint8_t log[256];
    uint8_t S[256];
    uint8_t Si[256];

    Tables() {
        alog[0] = 1;
        for (int i = 1; i < 256; ++i) {
            // Multiplying by 3 is doubling plus adding, and adding is XOR in this field. From 0xFF
            // this gives 0x1FE ^ 0xFF = 0x101, which the reduction by 0x11B brings to 0x1A.
            int j = (alog[i - 1] << 1) ^ alog[i - 1];
            if (j & 0x100) j ^= 0x11B;
            alog[i] = static_cast<uint8_t>(j);
        }
        log[0] = 0;
        // Stops before 255, where alog is 1 again. log[1] is therefore not written here: it is 0
        // because the instance in tables() is static and zeroed before its constructor runs. An
        // automatic Tables would not have that guarantee.
        for (int i = 1; i < 255; ++i)
            log[alog[i]] = static_cast<uint8_t>(i);
        for (int i = 0; i < 256; ++i) {
            // Exponents of a value and its inverse add up to 255. For 2 the exponent is 25, so the
            // inverse is alog[230] = 0x8D. Zero is mapped to itself.
            uint8_t inv = i == 0 ? 0 : alog[255 - log[i]];
            uint8_t s = inv;
            uint8_t x = inv;
            // XORs the inverse with its four left rotations. For i = 1 the inverse is 1, the
            // rotations are 2, 4, 8 and 16, their XOR is 0x1F, and with 0x63 added S[1] is 0x7C.
            for (int k = 0; k < 4; ++k) {
                x = static_cast<uint8_t>((x << 1) | (x >> 7));
                s ^= x;
            }
            S[i] = static_cast<uint8_t>(s ^ 0x63);
        }
        for (int i = 0; i < 256; ++i)
            Si[S[i]] = static_cast<uint8_t>(i);
    }

    uint8_t mul(uint8_t a, uint8_t b) const {
        if (a == 0 || b == 0) return 0;
        // Adding exponents multiplies the values; the modulo keeps the sum within one cycle. For 2
        // and 3 the exponents are 25 and 1, and alog[26] is 6.
        return alog[(log[a] + log[b]) % 255];
    }
};

const Tables& tables() {
    // Built on the first call and shared by all CRijndael objects; the language makes this
    // initialization thread-safe.
    static const Tables t;
    return t;
}

// Doubles in the field: the bit shifted out of 0x80 comes back as 0x1B, so 0x80 becomes 0x1B and
// 0x40 becomes 0x80.
uint8_t xtime(uint8_t x) {
    return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0));
}

// Row-shift offsets of rows 1 to 3 for 4, 6 and 8 columns.
int shiftOffset(int columns, int row) {
    static const int shifts[3][4] = {{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 3, 4}};
    return shifts[columns == 4 ? 0 : columns == 6 ? 1 : 2][row];
}

} // namespace

CRijndael::CRijndael() = default;

CRijndael::~CRijndael() = default;

// All checks come before the first member is written, so a call that throws leaves an earlier key
// and chain in force. A null chain selects the zero block.
void CRijndael::MakeKey(const char* key, const char* chain, int keylength, int blockSize) {
    if (key == nullptr) throw std::runtime_error("Empty key");
    if (keylength != 16 && keylength != 24 && keylength != 32)
        throw std::runtime_error("Incorrect key length");
    if (blockSize != 16 && blockSize != 24 && blockSize != 32)
        throw std::runtime_error("Incorrect block length");

    const Tables& t = tables();
    const int nk = keylength / 4;
    const int nb = blockSize / 4;
    // The larger of key and block decides: 16-byte key and block give 4 + 6 = 10 rounds, and 32
    // bytes in either gives 14.
    const int rounds = std::max(nk, nb) + 6;
    const int totalWords = nb * (rounds + 1);

    // Room for the largest case, 8 columns times 14 + 1 round keys.
    uint8_t w[15 * 8][4];
    for (int i = 0; i < nk; ++i)
        for (int j = 0; j < 4; ++j)
            w[i][j] = static_cast<uint8_t>(key[4 * i + j]);
    uint8_t rcon = 1;
    for (int i = nk; i < totalWords; ++i) {
        uint8_t temp[4] = {w[i - 1][0], w[i - 1][1], w[i - 1][2], w[i - 1][3]};
        // At the start of each key-length group the previous word is rotated by one byte,
        // substituted and mixed with the round constant. `first` keeps the byte that temp[0] loses
        // before temp[3] needs it.
        if (i % nk == 0) {
            const uint8_t first = temp[0];
            temp[0] = static_cast<uint8_t>(t.S[temp[1]] ^ rcon);
            temp[1] = t.S[temp[2]];
            temp[2] = t.S[temp[3]];
            temp[3] = t.S[first];
            rcon = xtime(rcon);
        } else if (nk > 6 && i % nk == 4) {
            for (uint8_t& b : temp)
                b = t.S[b];
        }
        for (int j = 0; j < 4; ++j)
            w[i][j] = static_cast<uint8_t>(w[i - nk][j] ^ temp[j]);
    }

    m_keylength = keylength;
    m_blockSize = blockSize;
    m_iROUNDS = rounds;
    for (int r = 0; r <= rounds; ++r)
        for (int c = 0; c < nb; ++c)
            for (int j = 0; j < 4; ++j)
                m_roundKeys[r][4 * c + j] = w[r * nb + c][j];
    // Reads blockSize bytes, not keylength bytes, from the chain.
    std::memcpy(m_chain0, chain ? chain : sm_chain0, static_cast<size_t>(blockSize));
    std::memcpy(m_chain, m_chain0, static_cast<size_t>(blockSize));
    m_bKeyInit = true;
}

// The state is column-major as in the Rijndael paper: byte 4 * c + r is row r of column c.
void CRijndael::encryptState(uint8_t* s) const {
    const Tables& t = tables();
    const int nb = m_blockSize / 4;
    uint8_t tmp[32];
    for (int i = 0; i < m_blockSize; ++i)
        s[i] ^= m_roundKeys[0][i];
    for (int round = 1; round <= m_iROUNDS; ++round) {
        // Substitutes bytes and shifts rows in one step. It must write to tmp, because a shifted
        // row still needs source bytes that an in-place write would have overwritten.
        for (int c = 0; c < nb; ++c)
            for (int r = 0; r < 4; ++r)
                tmp[4 * c + r] = t.S[s[4 * ((c + shiftOffset(nb, r)) % nb) + r]];
        // The last round has no column mixing, and decryptState skips the matching step in its
        // first pass.
        if (round != m_iROUNDS) {
            for (int c = 0; c < nb; ++c) {
                uint8_t* col = tmp + 4 * c;
                const uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
                const uint8_t all = a0 ^ a1 ^ a2 ^ a3;
                // The same as 2*a0 ^ 3*a1 ^ a2 ^ a3 without a general multiply. For DB 13 53 45,
                // `all` is DE and xtime(C8) is 8B, so the first byte is DB ^ DE ^ 8B = 8E.
                col[0] = static_cast<uint8_t>(a0 ^ all ^ xtime(a0 ^ a1));
                col[1] = static_cast<uint8_t>(a1 ^ all ^ xtime(a1 ^ a2));
                col[2] = static_cast<uint8_t>(a2 ^ all ^ xtime(a2 ^ a3));
                col[3] = static_cast<uint8_t>(a3 ^ all ^ xtime(a3 ^ a0));
            }
        }
        for (int i = 0; i < m_blockSize; ++i)
            s[i] = tmp[i] ^ m_roundKeys[round][i];
    }
}

// Undoes encryptState from the last round key to the first. Each pass removes the key, then the
// column mixing, then row shift and substitution; the key must go before the unmixing, since it
// was added after the mixing.
void CRijndael::decryptState(uint8_t* s) const {
    const Tables& t = tables();
    const int nb = m_blockSize / 4;
    uint8_t tmp[32];
    for (int round = m_iROUNDS; round >= 1; --round) {
        for (int i = 0; i < m_blockSize; ++i)
            s[i] ^= m_roundKeys[round][i];
        if (round != m_iROUNDS) {
            for (int c = 0; c < nb; ++c) {
                uint8_t* col = s + 4 * c;
                const uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
                // The factors 14, 11, 13 and 9 form the inverse of the 2, 3, 1, 1 column matrix.
                col[0] = t.mul(a0, 14) ^ t.mul(a1, 11) ^ t.mul(a2, 13) ^ t.mul(a3, 9);
                col[1] = t.mul(a0, 9) ^ t.mul(a1, 14) ^ t.mul(a2, 11) ^ t.mul(a3, 13);
                col[2] = t.mul(a0, 13) ^ t.mul(a1, 9) ^ t.mul(a2, 14) ^ t.mul(a3, 11);
                col[3] = t.mul(a0, 11) ^ t.mul(a1, 13) ^ t.mul(a2, 9) ^ t.mul(a3, 14);
            }
        }
        for (int c = 0; c < nb; ++c)
            for (int r = 0; r < 4; ++r)
                tmp[4 * ((c + shiftOffset(nb, r)) % nb) + r] = t.Si[s[4 * c + r]];
        std::memcpy(s, tmp, static_cast<size_t>(m_blockSize));
    }
    for (int i = 0; i < m_blockSize; ++i)
        s[i] ^= m_roundKeys[0][i];
}

// Ciphers one block of GetBlockSize() bytes without reading or changing the chain. The local state
// lets in and out be the same buffer.
void CRijndael::EncryptBlock(const char* in, char* out) {
    if (!m_bKeyInit) throw std::runtime_error(sm_szErrorMsg1);
    uint8_t state[32];
    std::memcpy(state, in, static_cast<size_t>(m_blockSize));
    encryptState(state);
    std::memcpy(out, state, static_cast<size_t>(m_blockSize));
}

void CRijndael::DecryptBlock(const char* in, char* out) {
    if (!m_bKeyInit) throw std::runtime_error(sm_szErrorMsg1);
    uint8_t state[32];
    std::memcpy(state, in, static_cast<size_t>(m_blockSize));
    decryptState(state);
    std::memcpy(out, state, static_cast<size_t>(m_blockSize));
}

void CRijndael::checkBuffer(size_t n) const {
    if (!m_bKeyInit) throw std::runtime_error(sm_szErrorMsg1);
    if (n == 0 || n % static_cast<size_t>(m_blockSize) != 0) throw std::runtime_error(sm_szErrorMsg2);
}

void CRijndael::Encrypt(const char* in, char* out, size_t n, int mode) {
    checkBuffer(n);
    const size_t bs = static_cast<size_t>(m_blockSize);
    uint8_t block[32];
    for (size_t off = 0; off < n; off += bs) {
        std::memcpy(block, in + off, bs);
        // Each plain block is mixed with the previous cipher block before ciphering, and the
        // result becomes the next chain.
        if (mode == CBC) {
            for (size_t i = 0; i < bs; ++i)
                block[i] ^= m_chain[i];
            encryptState(block);
            std::memcpy(m_chain, block, bs);
        } else if (mode == CFB) {
            uint8_t pad[32];
            std::memcpy(pad, m_chain, bs);
            encryptState(pad);
            for (size_t i = 0; i < bs; ++i)
                block[i] ^= pad[i];
            std::memcpy(m_chain, block, bs);
        } else {
            encryptState(block);
        }
        std::memcpy(out + off, block, bs);
    }
}

void CRijndael::Decrypt(const char* in, char* out, size_t n, int mode) {
    checkBuffer(n);
    const size_t bs = static_cast<size_t>(m_blockSize);
    uint8_t block[32];
    uint8_t cipher[32];
    for (size_t off = 0; off < n; off += bs) {
        // Keeps the cipher block apart, since it is the next chain value and would be lost when in
        // and out are the same buffer.
        std::memcpy(cipher, in + off, bs);
        if (mode == CBC) {
            std::memcpy(block, cipher, bs);
            decryptState(block);
            for (size_t i = 0; i < bs; ++i)
                block[i] ^= m_chain[i];
            std::memcpy(m_chain, cipher, bs);
        } else if (mode == CFB) {
            std::memcpy(block, m_chain, bs);
            // CFB runs the cipher forwards in both directions, because decrypting has to produce
            // the same pad as encrypting.
            encryptState(block);
            for (size_t i = 0; i < bs; ++i)
                block[i] ^= cipher[i];
            std::memcpy(m_chain, cipher, bs);
        } else {
            std::memcpy(block, cipher, bs);
            decryptState(block);
        }
        std::memcpy(out + off, block, bs);
    }
}

int CRijndael::GetKeyLength() const {
    if (!m_bKeyInit) throw std::runtime_error(sm_szErrorMsg1);
    return m_keylength;
}

int CRijndael::GetBlockSize() const {
    if (!m_bKeyInit) throw std::runtime_error(sm_szErrorMsg1);
    return m_blockSize;
}

int CRijndael::GetRounds() const {
    if (!m_bKeyInit) throw std::runtime_error(sm_szErrorMsg1);
    return m_iROUNDS;
}
