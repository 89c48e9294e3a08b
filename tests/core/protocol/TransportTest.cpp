/*
 * Checks kindOfStatus against a table of HTTP statuses. Only 200 counts as a reply. The listed 4xx
 * codes and 501 are refusals. 500, 502, 503, 204, 302 and -1, meaning no status at all, are
 * connection failures.
 */
#include "core/protocol/Transport.h"

#include <gtest/gtest.h>

using namespace tessaro::protocol;

TEST(Transport, statusDecidesBetweenReplyRefusalAndConnectionFailure)
{
    const struct
    {
        int status;
        StatusKind kind;
    } cases[] = {
        {200, StatusKind::Reply},
        {400, StatusKind::Refused},
        {401, StatusKind::Refused},
        {403, StatusKind::Refused},
        {404, StatusKind::Refused},
        {413, StatusKind::Refused},
        {422, StatusKind::Refused},
        {501, StatusKind::Refused},            // retrying cannot help
        {500, StatusKind::ConnectionFailure},
        {502, StatusKind::ConnectionFailure},
        {503, StatusKind::ConnectionFailure},
        {204, StatusKind::ConnectionFailure},  // no reply body
        {302, StatusKind::ConnectionFailure},
        {-1, StatusKind::ConnectionFailure},   // no status: the connection broke
    };
    for (const auto &c : cases)
        EXPECT_EQ(kindOfStatus(c.status), c.kind) << c.status;
}
