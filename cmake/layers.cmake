# The layers of the suite and what each may include: one row a layer, "layer: what it may
# include besides itself". The direction is common <- platform <- sim; comport, mbcomms and
# sysinfo use common and platform; the program uses them all, and inside it link <- ui <- wizard,
# fantools and mainwindow (the main window opens the fan tools) <- main.cpp.
#
# A layer is a folder (ending in "/"), every folder of that name ("*/tests/") or the files of a
# library target with the header beside each (a target's name). A file belongs to the most
# particular layer that holds it: a folder of that name anywhere, then a target's files, then the
# longest folder. An entry of a row is a layer, one file, "QtWidgets" (the Qt Widgets headers) or
# "*" (anything). Includes outside the source tree other than Qt Widgets are not checked.
#
# Checked at build time by layer_check.cmake; every library waits for the check. A closed header
# (QX_CLOSED_HEADERS, below the table) is one that only the files its row names may include.
# clang-format off
set(QX_LAYERS
  "*/tests/:            *"  # the tests and their support sit above every layer
  "bench/:              *"
  "common/:"
  "platform/:           common/"
  "platform/controls/:  common/ platform/ QtWidgets"
  "platform/host/qt/:   common/ platform/ QtWidgets"
  "sim/:                common/ platform/"
  "comport/include/:    common/ platform/"
  "comport/:            common/ platform/ comport/include/ mbcomms/mbcomms.h mbcomms/smbus_host_registers.h"
  "mbcomms/:            common/ platform/"
  "sysinfo/include/:    common/ platform/"
  "sysinfo/:            common/ platform/ sysinfo/include/"
  "evalapp/link/:       common/ platform/ comport/include/ sysinfo/include/"
  "qx_fantools_core:    common/ platform/ evalapp/link/"
  "evalapp/ui/:         common/ platform/ platform/controls/ evalapp/link/ QtWidgets"
  "evalapp/wizard/:     common/ platform/ platform/controls/ comport/include/ sysinfo/include/ evalapp/link/ evalapp/ui/ QtWidgets"
  "evalapp/fantools/:   common/ platform/ platform/controls/ comport/include/ sysinfo/include/ evalapp/link/ evalapp/ui/ qx_fantools_core QtWidgets"
  "evalapp/mainwindow/: common/ platform/ platform/controls/ comport/include/ sysinfo/include/ evalapp/link/ evalapp/ui/ evalapp/fantools/ qx_fantools_core QtWidgets"
  "evalapp/:            common/ platform/ platform/controls/ platform/host/qt/ sim/ comport/include/ sysinfo/include/ evalapp/link/ evalapp/ui/ evalapp/wizard/ evalapp/fantools/ qx_fantools_core evalapp/mainwindow/ QtWidgets"
)

# Headers that only the files named after them may include, wherever the layers would allow it
# (tests and benchmarks aside): the main window is the only file that knows its tabs, and each tab is its own
# header's; the pieces of the main window reach it, and each other, through main_window_parts.h or
# the values they are handed.
set(QX_CLOSED_HEADERS
  "evalapp/mainwindow/main_form.h:           evalapp/mainwindow/main_form.cpp evalapp/main.cpp"
  "evalapp/mainwindow/main_tab.h:            evalapp/mainwindow/main_form.cpp evalapp/mainwindow/main_tab.cpp"
  "evalapp/mainwindow/read_write_tab.h:      evalapp/mainwindow/main_form.cpp evalapp/mainwindow/read_write_tab.cpp"
  "evalapp/mainwindow/visual_display_tab.h:  evalapp/mainwindow/main_form.cpp evalapp/mainwindow/visual_display_tab.cpp"
  "evalapp/mainwindow/control_tab.h:         evalapp/mainwindow/main_form.cpp evalapp/mainwindow/control_tab.cpp"
)
# clang-format on
