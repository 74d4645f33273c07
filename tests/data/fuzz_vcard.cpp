// libFuzzer target for the vCard reader: any bytes are read to cards without
// crashing, hanging or reading outside a buffer; every card stays within
// its fixed number of addresses, phones and e-mail addresses.

#include "import/vcard.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qvintake::TvCard cards;
    cards.LoadFromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    for (int i = 0; i < cards.Count(); ++i) {
        const qvintake::TvCardItem* card = cards.Item(i);
        if (!card || card->AddressCount > 4 || card->PhoneCount > 8 || card->EmailCount > 8)
            std::abort();
    }
    if (cards.Item(cards.Count()) != nullptr || cards.Item(-1) != nullptr)
        std::abort();
    return 0;
}
