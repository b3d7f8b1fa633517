#include "kerv_app/tick_commands.hpp"

#include <gtest/gtest.h>

namespace kerv_app {
namespace {

TEST(TickCommands, GunTriggerQueuesOnlyChanges) {
  std::vector<PendingSeatCommand> queue;
  bool held = false;
  set_gun_trigger(queue, held, true);
  set_gun_trigger(queue, held, true);
  set_gun_trigger(queue, held, false);
  set_gun_trigger(queue, held, false);
  const std::vector<PendingSeatCommand> expected{{2, {23}, 0}, {2, {24}, 0}};
  EXPECT_EQ(queue, expected);
  EXPECT_FALSE(held);
}

TEST(TickCommands, QueueHoldsAtMost256) {
  std::vector<PendingSeatCommand> queue;
  for (std::uint32_t i = 0; i < 256; ++i) {
    queue_tick_command(queue, {0, {1}, i});
  }
  queue_tick_command(queue, {0, {1}, 999});
  ASSERT_EQ(queue.size(), 256u);
  EXPECT_EQ(queue.back().value, 255u);

  // A trigger change at the limit is kept as the held state though its command is dropped.
  bool held = false;
  set_gun_trigger(queue, held, true);
  EXPECT_TRUE(held);
  EXPECT_EQ(queue.size(), 256u);
}

} // namespace
} // namespace kerv_app
