// The entry transport's buffers under AddressSanitizer: each answer the entry
// allocates is released exactly once, and nothing is called without an entry.

#include "import/entrytransport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

int calls = 0;

char* copy(const char* text)
{
    // The answer lives in malloc memory, so under AddressSanitizer a copy the transport never
    // releases, or releases twice, is reported.
    char* p = static_cast<char*>(std::malloc(std::strlen(text) + 1));
    std::strcpy(p, text);
    return p;
}

QvRequestResult fakeEntry(const char* url, const char* method, char* body, char** response, char** headers)
{
    ++calls;
    if (response)
        *response = std::strcmp(method, "EMPTY") == 0 ? nullptr : copy(body ? body : url);
    if (headers)
        *headers = copy("Content-Type: application/json\r\nServer-InternalState: 7");
    // The test expects 201 back as the status and 7 as the state.
    return {201, 7};
}

}  // namespace

TEST(EntryTransport, CopiesAndReleasesEveryAnswer)
{
    qvintake::TEntryTransport transport(&fakeEntry);
    // A thousand rounds make any lost copy show up in the sanitizer's leak report.
    for (int i = 0; i < 1000; ++i) {
        const orm::Response r = transport.send("POST", "root/Contacts", "{\"FullName\":\"Rossi\"}");
        ASSERT_EQ(r.status, 201);
        ASSERT_EQ(r.body, QByteArray("{\"FullName\":\"Rossi\"}"));
        ASSERT_EQ(r.state, 7u);
        // Only the media type is expected from the two header lines.
        ASSERT_EQ(r.contentType, QByteArray("application/json"));
    }
    const orm::Response empty = transport.send("EMPTY", "root/Contacts", {});
    EXPECT_TRUE(empty.body.isEmpty());
    // That is 1000 POSTs plus the one EMPTY send.
    EXPECT_EQ(calls, 1001);
}

TEST(EntryTransport, WithoutAnEntryAnswers501AndCallsNothing)
{
    // The first test leaves the counter at 1001, so it is reset here.
    calls = 0;
    qvintake::TEntryTransport transport(nullptr);
    EXPECT_EQ(transport.send("GET", "root/Auth?UserName=Admin", {}).status, 501);
    EXPECT_EQ(calls, 0);
}
