#include "platform/orm/signature.h"

#include <gtest/gtest.h>

// The hashes every signature and login proof rest on give the published
// answers: a peer that computes them with any other library must agree.
TEST(Signature, HashesGiveThePublishedAnswers)
{
    EXPECT_EQ(orm::wire::sha256("").toHex(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(orm::wire::sha256("abc").toHex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(orm::wire::sha256(QByteArray(1000000, 'a')).toHex(),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");

    // HMAC-SHA-256 (RFC 4231): a short key, a key of less than a block with
    // data longer than one, and keys longer than a block, which are hashed first.
    const struct {
        QByteArray key, data;
        const char* mac;
    } cases[] = {
        {QByteArray(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {QByteArray(20, '\xaa'), QByteArray(50, '\xdd'), "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {QByteArray(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {QByteArray(131, '\xaa'),
         "This is a test using a larger than block-size key and a larger than block-size data. The key needs to "
         "be hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
        {QByteArray(64, '\x01'), "a key of exactly one block", nullptr},
    };
    for (const auto& c : cases) {
        const QByteArray mac = orm::wire::hmacSha256(c.key, c.data).toHex();
        if (c.mac)
            EXPECT_EQ(mac, c.mac) << c.data.toStdString();
        else  // HMAC's own definition, from the plain hash
            EXPECT_EQ(mac, orm::wire::sha256(QByteArray(64, '\x01' ^ 0x5c)
                                             + orm::wire::sha256(QByteArray(64, '\x01' ^ 0x36) + c.data))
                               .toHex());
    }
}
