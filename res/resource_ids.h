// Resource and control ids of the tool.
#pragma once

constexpr unsigned IDD_ABOUTBOX = 100;
constexpr unsigned IDS_ABOUTBOX = 101;
constexpr unsigned IDD_QUILLPATH1_V1_DIALOG = 102;
constexpr unsigned IDR_MAINFRAME = 128;
constexpr unsigned IDB_GRID = 129;

constexpr unsigned IDM_ABOUTBOX = 0x0010;  // system-menu command of the about entry

constexpr int IDC_SCOPE = 1000;            // black frame, placeholder of the chart
constexpr int IDC_EDIT_PERIOD = 1001;
constexpr int IDC_APPLY_SETTINGS = 1002;
constexpr int IDC_GRID = 1003;
constexpr int IDC_EDIT_CURSOR_X = 1004;
constexpr int IDC_EDIT_CURSOR_Y = 1005;
constexpr int IDC_GO_ORIGIN = 1006;
constexpr int IDC_MARKER_RED = 1007;
constexpr int IDC_MARKER_GREEN = 1008;
constexpr int IDC_MARKER_BLUE = 1009;
constexpr int IDC_EDIT_TARGET = 1011;

constexpr unsigned kSamplingTimer = 1000;  // timer id of the sampling timer
