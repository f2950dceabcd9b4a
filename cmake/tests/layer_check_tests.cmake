# The layer check on small source trees, with the suite's own table: each case is one file with
# one include, and what the check says of it ("" when it passes). Run with
# cmake -DWORK_DIR=<scratch folder> -P layer_check_tests.cmake; it fails naming the cases that went
# wrong.
cmake_minimum_required(VERSION 3.22)

get_filename_component(check "${CMAKE_CURRENT_LIST_DIR}/../layer_check.cmake" ABSOLUTE)

# clang-format off
set(cases
  # file | include | what the check reports
  "evalapp/fantools/auto_wiz.cpp|\"evalapp/mainwindow/main_form.h\"|evalapp/fantools/auto_wiz.cpp:2: error: \"evalapp/mainwindow/main_form.h\" \\(evalapp/mainwindow/\\) crosses the layers: evalapp/fantools/ may include only itself and "
  "evalapp/fantools/op_point_form.cpp|\"evalapp/fantools/op_point_demo.h\"|"
  "evalapp/fantools/fan_config.cpp|<QWidget>|<QWidget> \\(QtWidgets\\) crosses the layers: qx_fantools_core may"
  "evalapp/fantools/fan_config.h|\"evalapp/ui/form_timer.h\"|\\(evalapp/ui/\\) crosses the layers: qx_fantools_core may"
  "evalapp/fantools/fan_config.cpp|\"evalapp/fantools/auto_wiz.h\"|\\(evalapp/fantools/\\) crosses the layers: qx_fantools_core may"
  "evalapp/fantools/fan_config.cpp|\"evalapp/link/board.h\"|"
  "evalapp/mainwindow/control_tab.cpp|\"evalapp/fantools/auto_wiz.h\"|"
  "evalapp/mainwindow/control_tab.cpp|\"evalapp/wizard/init_form.h\"|\\(evalapp/wizard/\\) crosses the layers: evalapp/mainwindow/"
  "evalapp/wizard/init_form.cpp|\"evalapp/mainwindow/main_form.h\"|\\(evalapp/mainwindow/\\) crosses the layers: evalapp/wizard/"
  "evalapp/ui/form_timer.cpp|\"evalapp/wizard/init_form.h\"|\\(evalapp/wizard/\\) crosses the layers: evalapp/ui/"
  "evalapp/link/board.cpp|<QtWidgets/QLabel>|<QtWidgets/QLabel> \\(QtWidgets\\) crosses the layers: evalapp/link/"
  "evalapp/link/board.cpp|\"platform/controls/gauge.h\"|\\(platform/controls/\\) crosses the layers: evalapp/link/"
  "evalapp/link/board.cpp|\"board_parts.h\"|"
  "evalapp/link/board.cpp|\"../ui/form_timer.h\"|\"../ui/form_timer.h\" \\(evalapp/ui/\\) crosses the layers: evalapp/link/"
  "evalapp/main.cpp|\"evalapp/mainwindow/main_form.h\"|"
  "platform/parport/parport2k.cpp|\"sim/machine.h\"|\\(sim/\\) crosses the layers: platform/ may include only itself and common/ "
  "platform/windows/kernel.cpp|\"platform/portio/portio.h\"|"
  "platform/portio/portio.cpp|<QWidget>|\\(QtWidgets\\) crosses the layers: platform/ may"
  "platform/controls/gauge.cpp|<QWidget>|"
  "sim/board.cpp|\"comport/include/kvncomport06.h\"|\\(comport/include/\\) crosses the layers: sim/"
  "comport/src/smbus.cpp|\"mbcomms/smbus_host_registers.h\"|"
  "comport/src/port_io_library.cpp|\"mbcomms/mbcomms.h\"|"
  "comport/src/smbus.cpp|\"mbcomms/port_io_library.h\"|\\(mbcomms/\\) crosses the layers: comport/"
  "comport/src/smbus.cpp|\"sim/smbus.h\"|\\(sim/\\) crosses the layers: comport/"
  "mbcomms/exports.cpp|\"sim/machine.h\"|\\(sim/\\) crosses the layers: mbcomms/"
  "sysinfo/src/load.cpp|\"evalapp/link/program.h\"|\\(evalapp/link/\\) crosses the layers: sysinfo/"
  "common/errors.cpp|\"platform/host/host.h\"|\\(platform/\\) crosses the layers: common/ may include only itself and nothing"
  "evalapp/fantools/tests/auto_wiz_tests.cpp|\"evalapp/mainwindow/main_form.h\"|"
  "platform/parport/tests/parport_tests.cpp|\"sim/machine.h\"|"
  "tests/support/fake_host.cpp|\"evalapp/ui/form_timer.h\"|"
  "bench/bench_start_up.cpp|\"evalapp/mainwindow/main_form.h\"|"
  "evalapp/mainwindow/log_controls.cpp|\"evalapp/mainwindow/control_tab.h\"|evalapp/mainwindow/log_controls.cpp:2: error: \"evalapp/mainwindow/control_tab.h\" is a closed header: only evalapp/mainwindow/main_form.cpp evalapp/mainwindow/control_tab.cpp may include it"
  "evalapp/mainwindow/read_write_tab.h|\"evalapp/mainwindow/main_form.h\"|\"evalapp/mainwindow/main_form.h\" is a closed header: only evalapp/mainwindow/main_form.cpp evalapp/main.cpp may"
  "evalapp/mainwindow/visual_display_tab.cpp|\"control_tab.h\"|\"control_tab.h\" is a closed header"
  "evalapp/mainwindow/main_form.cpp|\"evalapp/mainwindow/visual_display_tab.h\"|"
  "evalapp/mainwindow/visual_display_tab.cpp|\"evalapp/mainwindow/visual_display_tab.h\"|"
  "evalapp/mainwindow/monitoring_poll.cpp|\"evalapp/mainwindow/main_window_parts.h\"|"
  "evalapp/tests/monitoring_poll_tests.cpp|\"evalapp/mainwindow/control_tab.h\"|"
  "evalapp/main.cpp|\"evalapp/mainwindow/control_tab.h\"|\"evalapp/mainwindow/control_tab.h\" is a closed header"
  "evalapp/mainwindow/log_controls.cpp|\"evalapp/mainwindow/../mainwindow/control_tab.h\"|is a closed header"
  "evalapp/link/board.cpp|\"evalapp/link/../mainwindow/main_form.h\"|\\(evalapp/mainwindow/\\) crosses the layers: evalapp/link/"
)
# clang-format on

set(failures "")
set(n 0)
foreach(case IN LISTS cases)
  math(EXPR n "${n} + 1")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 file)
  list(GET fields 1 include)
  list(GET fields 2 expected)
  set(root "${WORK_DIR}/case${n}")
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/${file}" "// ${file}\n#include ${include}\n")
  # The included file exists in the tree (a relative include beside the file).
  if(include MATCHES "^\"(.*)\"$")
    set(included "${CMAKE_MATCH_1}")
    get_filename_component(dir "${file}" DIRECTORY)
    if(included MATCHES "/" AND NOT included MATCHES "^\\.\\.")
      file(WRITE "${root}/${included}" "")
    else()
      file(WRITE "${root}/${dir}/${included}" "")
    endif()
  endif()
  file(WRITE "${root}/qt/QtWidgets/QWidget" "")
  file(WRITE "${root}/input.cmake"
    "set(QX_SOURCE_DIR \"${root}\")\n"
    "set(QX_LAYER_CHECK_STAMP \"${root}/checked.stamp\")\n"
    "set(QX_QT_WIDGETS_DIR \"${root}/qt/QtWidgets\")\n"
    "set(QX_LAYER_FILES_qx_fantools_core \"evalapp/fantools/fan_config.cpp;evalapp/fantools/fan_config.h\")\n"
    "set(QX_LAYER_CHECK_FILES \"${file}\")\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DQX_LAYER_CHECK_INPUT=${root}/input.cmake -P "${check}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expected STREQUAL "")
    if(NOT result EQUAL 0 OR NOT EXISTS "${root}/checked.stamp")
      list(APPEND failures "${file} including ${include} should pass:\n${out}")
    endif()
  elseif(result EQUAL 0 OR EXISTS "${root}/checked.stamp" OR NOT out MATCHES "${expected}")
    list(APPEND failures "${file} including ${include} should fail with \"${expected}\":\n${out}")
  endif()
endforeach()

if(failures)
  string(JOIN "\n" text ${failures})
  message(FATAL_ERROR "${text}")
endif()
