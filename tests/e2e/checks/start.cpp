// The first run of a fresh workstation: the program comes up on its own database.
#include "Road.h"

#include <QFile>
#include <gtest/gtest.h>

namespace lumetra::road {
namespace {

void afterStart(Road& road)
{
    EXPECT_TRUE(QFile::exists(road.path("BancoDados/DATABASE.GDB")));
    EXPECT_EQ(road.scalar("SELECT COUNT(*) FROM PACIENTES"), "0");
}

} // namespace
LUMETRA_ROAD_STAGE(0, "start", afterStart);
} // namespace lumetra::road
