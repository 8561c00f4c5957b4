// OpenSSL's own MD5, kept in a unit of its own: OpenSSL's md5.h declares a
// type named like our digest class.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <cstddef>

void opensslMd5(const void* data, size_t length, unsigned char digest[16])
{
    MD5_CTX context;
    MD5_Init(&context);
    MD5_Update(&context, data, length);
    MD5_Final(digest, &context);
}
