#pragma once

#include <cstddef>
#include <cstdint>

// Rijndael block cipher for 16-, 24- and 32-byte keys and blocks. With 16-byte blocks it is the AES of
// FIPS-197. Misuse (no key yet, wrong lengths) is reported by std::runtime_error.
class CRijndael {
public:
    enum { ECB = 0, CBC = 1, CFB = 2 };

    static const char* sm_szErrorMsg1; // "Object not Initialized"
    static const char* sm_szErrorMsg2; // "Data not multiple of Block Size"
    static const char sm_chain0[32];   // the zero chain block

    CRijndael();
    virtual ~CRijndael();

    // `chain` supplies blockSize bytes of initial chain block for CBC and CFB.
    void MakeKey(const char* key, const char* chain, int keylength = 16, int blockSize = 16);

    void EncryptBlock(const char* in, char* out);
    void DecryptBlock(const char* in, char* out);

    // `n` must be a non-zero multiple of the block size; any mode other than CBC and CFB is ECB. The chain
    // block carries over between calls until the next MakeKey.
    void Encrypt(const char* in, char* out, size_t n, int mode = ECB);
    void Decrypt(const char* in, char* out, size_t n, int mode = ECB);

    int GetKeyLength() const;
    int GetBlockSize() const;
    int GetRounds() const;

private:
    void checkBuffer(size_t n) const;
    void encryptState(uint8_t* state) const;
    void decryptState(uint8_t* state) const;

    bool m_bKeyInit = false;
    int m_keylength = 0;
    int m_blockSize = 0;
    int m_iROUNDS = 0;
    // Round keys as bytes, one block per round (15 rounds of up to 32 bytes).
    uint8_t m_roundKeys[15][32] = {};
    uint8_t m_chain0[32] = {};
    uint8_t m_chain[32] = {};
};
