#pragma once
// A store receipt as the game hands it to the gateway, for the development
// server's tests and its load benchmark: the product and the transaction as
// JSON text, in Base64.
#include <string>

#include "engine/base/base64.h"

namespace vmtest {

inline std::string storeReceipt(const std::string& transaction)
{
    const std::string bytes =
        R"({"product-id":"com.vastmerel.gold60","transaction-id":")" + transaction + "\"}";
    return engine::encodeBase64(reinterpret_cast<const unsigned char*>(bytes.data()), unsigned(bytes.size()));
}

}  // namespace vmtest
