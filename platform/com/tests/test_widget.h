#pragma once
#include "platform/com/com.h"

// The class the test server library registers as "QxTestServer.Widget".
class TestWidget : public qx::com::Object {
public:
    virtual int answer() const = 0;
};

inline constexpr const char* kTestWidgetClassId = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";
