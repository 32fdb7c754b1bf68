#pragma once
// A stand-in protector for core tests: "seals" by putting a marker byte in front, and refuses
// anything without it, as a damaged vault would be refused. It can be told to fail.

#include "core/vault/data_protector.h"
#include "core/vault/vault_texts.h"

#include <atomic>

namespace vrel::vault::test {

class FakeProtector final : public DataProtector {
public:
    static constexpr std::uint8_t MARK = 0xA5;

    Result<Bytes> protect(std::span<std::uint8_t const> plain) override {
        if (failing)
            return fail(VAULT_ACCESS_FAILED);
        Bytes sealed{MARK};
        sealed.insert(sealed.end(), plain.begin(), plain.end());
        return sealed;
    }

    Result<Bytes> unprotect(std::span<std::uint8_t const> sealed) override {
        if (failing || sealed.empty() || sealed[0] != MARK)
            return fail(VAULT_ACCESS_FAILED);
        return Bytes(sealed.begin() + 1, sealed.end());
    }

    std::atomic<bool> failing = false;
};

} // namespace vrel::vault::test
