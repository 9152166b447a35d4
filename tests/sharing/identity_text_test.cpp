/*
 * Tests device_detail_line. It joins the label, a short key, capability words and the issue and
 * expiry times into one line separated by " · ".
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "sharing/identity_text.h"

namespace file_explorer::sharing {
namespace {

class DeviceDetail : public ::testing::Test {
protected:
    // The catalog's language and the local time zone are read once per
    // process: set both before the first message.
    static void SetUpTestSuite() {
        ::setenv("LC_ALL", "C", 1);
        ::setenv("TZ", "UTC", 1);
    }
};

TEST_F(DeviceDetail, NamesTheDeviceItsKeyCapabilitiesAndTimes) {
    IdentityDevice device;
    device.label = "Laptop";
    // The bytes i * 17 run 00, 11, 22 and so on, and the line shows only the first six of them in
    // hex.
    for (std::size_t i = 0; i < device.device_key.size(); ++i) device.device_key[i] = static_cast<std::uint8_t>(i * 17);
    device.capabilities.can_own_workspaces = true;
    device.capabilities.can_read_all_workspaces = true;
    device.issued_at_ns = 1'700'000'000'123'456'789;  // 2023-11-14 22:13:20 UTC
    device.expires_at_ns = 1'800'000'000'000'000'000;  // 2027-01-15 08:00:00 UTC

    // Times are shown to the minute; seconds and nanoseconds are dropped.
    EXPECT_EQ(device_detail_line(device),
              "Laptop · key 001122334455 · manages workspaces, reads all workspaces · issued 2023-11-14 22:13 · "
              "expires 2027-01-15 08:00");

    // With no capabilities the line says "workspace member", and an absent expiry reads "no
    // expiry".
    device.capabilities = {};
    device.expires_at_ns.reset();
    EXPECT_EQ(device_detail_line(device),
              "Laptop · key 001122334455 · workspace member · issued 2023-11-14 22:13 · no expiry");
}

}  // namespace
}  // namespace file_explorer::sharing
