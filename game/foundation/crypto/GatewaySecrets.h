#pragma once

// Secrets shared by the game client and the development server: the AES-128
// key of the request codec and the salt of the gateway signature. Both sides
// must agree byte for byte, so they live in this one header.

namespace GatewaySecrets {

// 16 bytes: 14 printable characters and two spaces.
constexpr char kCodecKey[17] = "vM3r#eL-q8Tz!k  ";
constexpr int kCodecKeyLength = 16;

// Prefixed to the data text before hashing; never sent.
constexpr char kSignatureSalt[10] = "kAzeMoRiN";
constexpr int kSignatureSaltLength = 9;

static_assert(sizeof(kCodecKey) == kCodecKeyLength + 1, "codec key is 16 bytes");
static_assert(sizeof(kSignatureSalt) == kSignatureSaltLength + 1, "salt is 9 letters");

}  // namespace GatewaySecrets
