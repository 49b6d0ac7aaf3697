#include "testing/board_layout.h"

namespace tarvelin::test_support {

namespace {

// Made-up values, each of its line's kind; the numbers and flags mostly those that real boards
// keep. No line before 55 holds a comma, and no line a double quote, so that a test's own text
// on one line decides where the items move.
constexpr std::array<BoardLine, kBoardLines> kLayout{{
    // 1: signature / format id
    {LineKind::kTitle, "*** PCBoard Version 14.5 & 15.0 data file ***"},
    // 2: name shown for the sysop when line 4 is no
    {LineKind::kPlainText, "JANE OPERATOR", 0, 15},
    // 3: sysop password for the call-waiting screen (uppercased)
    {LineKind::kPlainText, "HUSH", 0, 13},
    // 4: sysop uses the name from USERS instead of line 2
    {LineKind::kYesNo, "-1"},
    // 5: sysop local session in ANSI graphics
    {LineKind::kYesNo, "-1"},
    // 6: level: may read all comments
    {LineKind::kNumber, "100", 0, 999},
    // 7: level: may read all mail except comments
    {LineKind::kNumber, "110", 0, 999},
    // 8: sysop level (sysop menu, F1 upgrade)
    {LineKind::kNumber, "100", 0, 999},
    // 9: level: copy/move messages between areas
    {LineKind::kNumber, "100", 0, 999},
    // 10: level: sysop function 1 (caller log)
    {LineKind::kNumber, "110", 0, 999},
    // 11: level: sysop function 2 (user list)
    {LineKind::kNumber, "100", 0, 999},
    // 12: level: sysop function 3 (pack/renumber messages)
    {LineKind::kNumber, "100", 0, 999},
    // 13: level: sysop function 4 (recover a killed message)
    {LineKind::kNumber, "110", 0, 999},
    // 14: level: sysop function 5 (list message headers)
    {LineKind::kNumber, "110", 0, 999},
    // 15: level: sysop function 6 (view any file)
    {LineKind::kNumber, "100", 0, 999},
    // 16: level: sysop function 7 (user maintenance)
    {LineKind::kNumber, "100", 0, 999},
    // 17: level: sysop function 8 (pack USERS file)
    {LineKind::kNumber, "100", 0, 999},
    // 18: level: sysop function 9 (remote DOS)
    {LineKind::kNumber, "100", 0, 999},
    // 19: level: sysop function 10 (shelled DOS functions)
    {LineKind::kNumber, "100", 0, 999},
    // 20: level: sysop function 11 (view other nodes)
    {LineKind::kNumber, "110", 0, 999},
    // 21: level: sysop function 12 (log off another node)
    {LineKind::kNumber, "110", 0, 999},
    // 22: level: sysop function 13 (view another node's log)
    {LineKind::kNumber, "110", 0, 999},
    // 23: level: sysop function 14 (drop another node to DOS)
    {LineKind::kNumber, "110", 0, 999},
    // 24: help files
    {LineKind::kDirectory, "C:\\PCB\\HELP\\", 0, 31},
    // 25: logon security display files
    {LineKind::kDirectory, "C:\\PCB\\SECURITY\\", 0, 31},
    // 26: node chat files
    {LineKind::kDirectory, "C:\\PCB\\MAIN\\", 0, 31},
    // 27: PCBTEXT files
    {LineKind::kDirectory, "C:\\PCB\\GEN\\PCBTEXT\\", 0, 31},
    // 28: user index files
    {LineKind::kDirectory, "C:\\PCB\\MAIN\\INDEX\\", 0, 31},
    // 29: USERS file
    {LineKind::kFile, "C:\\PCB\\MAIN\\USERS", 0, 31},
    // 30: caller log
    {LineKind::kFile, "C:\\PCB\\MAIN\\CALLER", 0, 31},
    // 31: CNAMES conference file
    {LineKind::kFile, "C:\\PCB\\MAIN\\CNAMES", 0, 31},
    // 32: PWRD file
    {LineKind::kFile, "C:\\PCB\\MAIN\\PWRD", 0, 31},
    // 33: FSEC file
    {LineKind::kFile, "C:\\PCB\\MAIN\\FSEC", 0, 31},
    // 34: UPSEC file
    {LineKind::kFile, "C:\\PCB\\MAIN\\UPSEC", 0, 31},
    // 35: TCAN (banned user names)
    {LineKind::kFile, "C:\\PCB\\MAIN\\TCAN", 0, 31},
    // 36: WELCOME screen
    {LineKind::kFile, "C:\\PCB\\GEN\\WELCOME", 0, 31},
    // 37: NEWUSER screen
    {LineKind::kFile, "C:\\PCB\\GEN\\NEWUSER", 0, 31},
    // 38: CLOSED screen
    {LineKind::kFile, "C:\\PCB\\GEN\\CLOSED", 0, 31},
    // 39: WARNING screen (expiry near)
    {LineKind::kFile, "C:\\PCB\\GEN\\WARNING", 0, 31},
    // 40: EXPIRED screen
    {LineKind::kFile, "C:\\PCB\\GEN\\EXPIRED", 0, 31},
    // 41: USERNET node status file (.DAT read as .XXX)
    {LineKind::kFile, "C:\\PCB\\MAIN\\USERNET.XXX", 0, 31},
    // 42: conference join menu
    {LineKind::kFile, "C:\\PCB\\GEN\\CNFN", 0, 31},
    // 43: new-user questionnaire
    {LineKind::kFile, "C:\\PCB\\GEN\\NEWASK", 0, 31},
    // 44: answers to line 43
    {LineKind::kFile, "C:\\PCB\\MAIN\\NEWASK.ANS", 0, 31},
    // 45: protocol table PCBPROT.DAT
    {LineKind::kFile, "C:\\PCB\\PCBPROT.DAT", 0, 31},
    // 46: transfer summary DOWNLOAD.TXT
    {LineKind::kFile, "C:\\PCB\\MAIN\\DOWNLOAD.TXT", 0, 31},
    // 47: logoff questionnaire
    {LineKind::kFile, "C:\\PCB\\GEN\\LOGOFF", 0, 31},
    // 48: answers to line 47
    {LineKind::kFile, "C:\\PCB\\MAIN\\LOGOFF.ANS", 0, 31},
    // 49: language table PCBML.DAT
    {LineKind::kFile, "C:\\PCB\\GEN\\PCBML.DAT", 0, 31},
    // 50: group chat topic/intro file
    {LineKind::kFile, "C:\\PCB\\GEN\\GROUP", 0, 31},
    // 51: seconds to wait for carrier
    {LineKind::kNumber, "30", 0, 99},
    // 52: comm port and driver (see 52 section)
    {LineKind::kPort, "COM1:"},
    // 53: opening port speed
    {LineKind::kSpeed, "38400"},
    // 54: keep port locked at line 53
    {LineKind::kYesNo, "-1"},
    // 55: modem init string #1
    {LineKind::kText, "ATM0H0", 0, 41},
    // 56: modem off-hook string
    {LineKind::kText, "ATH1M0", 0, 41},
    // 57: ignore CTS/RTS handshake
    {LineKind::kYesNo, "0"},
    // 58: Hayes V-series modem (no longer asked)
    {LineKind::kYesNo, "0"},
    // 59: FastComm modem
    {LineKind::kYesNo, "0"},
    // 60: reset modem at recycle
    {LineKind::kYesNo, "0"},
    // 61: modem off-hook at recycle
    {LineKind::kYesNo, "0"},
    // 62: packet-switch (PAD) network
    {LineKind::kYesNo, "0"},
    // 63: answer on true ring signal
    {LineKind::kYesNo, "0"},
    // 64: accept 7,E,1 callers
    {LineKind::kYesNo, "-1"},
    // 65: let slow callers in during a window
    {LineKind::kYesNo, "0"},
    // 66: slow-caller window opens
    {LineKind::kTime, "00:00"},
    // 67: slow-caller window closes
    {LineKind::kTime, "00:00"},
    // 68: no message-scan prompt at logon
    {LineKind::kYesNo, "-1"},
    // 69: no screen blanking after 3 minutes
    {LineKind::kYesNo, "0"},
    // 70: no checks on registration answers
    {LineKind::kYesNo, "-1"},
    // 71: let high-ASCII through (no filter)
    {LineKind::kYesNo, "-1"},
    // 72: no NS quick logon
    {LineKind::kYesNo, "0"},
    // 73: no password after return from DOS
    {LineKind::kYesNo, "-1"},
    // 74: multi-language operation
    {LineKind::kYesNo, "0"},
    // 75: W command may change password only
    {LineKind::kYesNo, "-1"},
    // 76: closed board
    {LineKind::kYesNo, "0"},
    // 77: force non-graphics mode
    {LineKind::kYesNo, "0"},
    // 78: exit to DOS after every caller
    {LineKind::kYesNo, "0"},
    // 79: show city in node list
    {LineKind::kYesNo, "-1"},
    // 80: suppress CGA snow
    {LineKind::kYesNo, "0"},
    // 81: subscription mode
    {LineKind::kYesNo, "-1"},
    // 82: ESC codes allowed in messages
    {LineKind::kYesNo, "0"},
    // 83: carbon-copy messages allowed
    {LineKind::kYesNo, "0"},
    // 84: check TO: name (not echo confs)
    {LineKind::kYesNo, "-1"},
    // 85: obsolete (old last-read update), still written
    {LineKind::kYesNo, "0"},
    // 86: enforce daily time limit
    {LineKind::kYesNo, "0"},
    // 87: NEWS: -1 only if changed, 0 once a day, 1 always
    {LineKind::kNewsMode, "-1"},
    // 88: no handshake drop during disk writes
    {LineKind::kYesNo, "0"},
    // 89: keyboard idle limit, minutes (0 = off)
    {LineKind::kNumber, "0", 0, 99},
    // 90: multi-node / network system
    {LineKind::kYesNo, "-1"},
    // 91: this node's number
    {LineKind::kNumber, "1", 0, 65535},
    // 92: retry time on network errors, s
    {LineKind::kNumber, "20", 20, 99},
    // 93: node chat poll interval, s
    {LineKind::kNumber, "5", 5, 99},
    // 94: BBS name
    {LineKind::kText, "THE OPERATORS LOUNGE, NODE 1", 0, 65},
    // 95: batch file that views archives
    {LineKind::kFile, "PCBVIEW.BAT", 0, 31},
    // 96: archive extension, written with leading '.'
    {LineKind::kExtension, ".ZIP", 0, 4},
    // 97: Shift-F1 macro (^M = Enter)
    {LineKind::kText, "R;A;NS^M", 0, 61},
    // 98: Shift-F2 macro (^M = Enter)
    {LineKind::kText, "!C:\\PCB\\PPE\\CHAT.PPE", 0, 61},
    // 99: Shift-F3 macro (^M = Enter)
    {LineKind::kText, "Y A S NS^M", 0, 61},
    // 100: Shift-F4 macro (^M = Enter)
    {LineKind::kText, "WHO^M", 0, 61},
    // 101: Shift-F5 macro (^M = Enter)
    {LineKind::kText, "N U S^M", 0, 61},
    // 102: Shift-F6 macro (^M = Enter)
    {LineKind::kText, "N A S^M", 0, 61},
    // 103: Shift-F7 macro (^M = Enter)
    {LineKind::kText, "", 0, 61},
    // 104: Shift-F8 macro (^M = Enter)
    {LineKind::kText, "", 0, 61},
    // 105: Shift-F9 macro (^M = Enter)
    {LineKind::kText, "%C:\\PCB\\GEN\\NODES", 0, 61},
    // 106: Shift-F10 macro (^M = Enter)
    {LineKind::kText, "G^M", 0, 61},
    // 107: pre-14.5 public-conference marks; written empty
    {LineKind::kEmpty, ""},
    // 108: highest conference number
    {LineKind::kNumber, "2", 0, 65534},
    // 109: max lines in message editor
    {LineKind::kNumber, "400", 1, 400},
    // 110: default ANSI foreground code
    {LineKind::kNumber, "36", 30, 37},
    // 111: default intensity
    {LineKind::kNumber, "0", 0, 1},
    // 112: old single timed event enabled
    {LineKind::kYesNo, "0"},
    // 113: event start time
    {LineKind::kTime, "02:00"},
    // 114: minutes before event to suspend
    {LineKind::kNumber, "0", 0, 99},
    // 115: refuse uploads before the event
    {LineKind::kYesNo, "0"},
    // 116: slide event if caller online
    {LineKind::kYesNo, "0"},
    // 117: upload buffer, K
    {LineKind::kNumber, "8", 4, 64},
    // 118: skip free-space check on upload
    {LineKind::kYesNo, "0"},
    // 119: printer LPT number (0 = none)
    {LineKind::kNumber, "0", 0, 3},
    // 120: refuse uploads below this many K free
    {LineKind::kNumber, "0", 0, 65535},
    // 121: level: command A abandon conference
    {LineKind::kNumber, "0", 0, 255},
    // 122: level: command B bulletins
    {LineKind::kNumber, "0", 0, 255},
    // 123: level: command C comment to sysop
    {LineKind::kNumber, "0", 0, 255},
    // 124: level: command D download
    {LineKind::kNumber, "0", 0, 255},
    // 125: level: command E enter message
    {LineKind::kNumber, "0", 0, 255},
    // 126: level: command F file lists
    {LineKind::kNumber, "0", 0, 255},
    // 127: level: command G (obsolete goodbye level)
    {LineKind::kNumber, "0", 0, 255},
    // 128: level: command H help
    {LineKind::kNumber, "0", 0, 255},
    // 129: level: command I initial welcome
    {LineKind::kNumber, "0", 0, 255},
    // 130: level: command J join conference
    {LineKind::kNumber, "0", 0, 255},
    // 131: level: command K kill message
    {LineKind::kNumber, "255", 0, 255},
    // 132: level: command L locate file
    {LineKind::kNumber, "0", 0, 255},
    // 133: level: command M graphics mode
    {LineKind::kNumber, "0", 0, 255},
    // 134: level: command N new files
    {LineKind::kNumber, "0", 0, 255},
    // 135: level: command O page operator
    {LineKind::kNumber, "0", 0, 255},
    // 136: level: command P page length
    {LineKind::kNumber, "0", 0, 255},
    // 137: level: command Q quick scan
    {LineKind::kNumber, "0", 0, 255},
    // 138: level: command R read messages
    {LineKind::kNumber, "0", 0, 255},
    // 139: level: command S questionnaires
    {LineKind::kNumber, "0", 0, 255},
    // 140: level: command T protocol
    {LineKind::kNumber, "0", 0, 255},
    // 141: level: command U upload
    {LineKind::kNumber, "0", 0, 255},
    // 142: level: command V view settings
    {LineKind::kNumber, "0", 0, 255},
    // 143: level: command W write user info
    {LineKind::kNumber, "0", 0, 255},
    // 144: level: command X expert mode
    {LineKind::kNumber, "0", 0, 255},
    // 145: level: command Y your mail
    {LineKind::kNumber, "0", 0, 255},
    // 146: level: command Z zippy scan
    {LineKind::kNumber, "0", 0, 255},
    // 147: level: open a door
    {LineKind::kNumber, "0", 0, 255},
    // 148: level: node chat
    {LineKind::kNumber, "0", 0, 255},
    // 149: level given when caller registers
    {LineKind::kNumber, "9", 0, 255},
    // 150: level given when caller declines
    {LineKind::kNumber, "5", 0, 255},
    // 151: level: USERS command
    {LineKind::kNumber, "0", 0, 255},
    // 152: level: WHO command
    {LineKind::kNumber, "0", 0, 255},
    // 153: level: batch transfers
    {LineKind::kNumber, "9", 0, 255},
    // 154: colour definition file (PCBFILER.DEF)
    {LineKind::kFile, "C:\\PCB\\PCBFILER.DEF", 0, 31},
    // 155: lowest caller speed accepted
    {LineKind::kSpeed, "9600"},
    // 156: modem delay at recycle (x1.5 s)
    {LineKind::kNumber, "0", 0, 9},
    // 157: rings before answering
    {LineKind::kNumber, "1", 0, 9},
    // 158: IRQ for COM3-COM8
    {LineKind::kNumber, "0", 0, 15},
    // 159: base I/O address for COM3-COM8, hex, no 0x
    {LineKind::kHex, "0"},
    // 160: leave DTR up when dropping to DOS
    {LineKind::kYesNo, "0"},
    // 161: scroll-back lines
    {LineKind::kNumber, "100", 0, 400},
    // 162: keep PCBTEXT in memory
    {LineKind::kYesNo, "0"},
    // 163: keep CNAMES in memory
    {LineKind::kYesNo, "0"},
    // 164: level: @-macros in messages
    {LineKind::kNumber, "100", 0, 999},
    // 165: add 'uploaded by' to descriptions
    {LineKind::kYesNo, "-1"},
    // 166: show caller settings at logon
    {LineKind::kYesNo, "0"},
    // 167: allow local F5 shell
    {LineKind::kYesNo, "-1"},
    // 168: slave-card updating
    {LineKind::kYesNo, "0"},
    // 169: default subscription length, days
    {LineKind::kNumber, "365", 0, 9999},
    // 170: capture: max messages in all
    {LineKind::kNumber, "1000", 0, 65535},
    // 171: capture: max per conference
    {LineKind::kNumber, "1000", 0, 65535},
    // 172: minutes before event to stop uploads
    {LineKind::kNumber, "0", 0, 99},
    // 173: level: edit any message
    {LineKind::kNumber, "100", 0, 999},
    // 174: level: edit own message
    {LineKind::kNumber, "9", 0, 255},
    // 175: share IRQs on MCA bus
    {LineKind::kYesNo, "0"},
    // 176: default scan of all conferences
    {LineKind::kYesNo, "0"},
    // 177: level: read without marking read (R O)
    {LineKind::kNumber, "100", 0, 999},
    // 178: NEWASK plus built-in questions
    {LineKind::kYesNo, "-1"},
    // 179: temporary work directory
    {LineKind::kDirectory, "WORK\\", 0, 31},
    // 180: USERS.INF file
    {LineKind::kFile, "C:\\PCB\\MAIN\\USERS.INF", 0, 31},
    // 181: quick scan by default for personal mail
    {LineKind::kYesNo, "-1"},
    // 182: days of warning before subscription ends
    {LineKind::kNumber, "30", 0, 9999},
    // 183: allow one-word names
    {LineKind::kYesNo, "-1"},
    // 184: level after subscription expires
    {LineKind::kNumber, "9", 0, 255},
    // 185: level: TEST command
    {LineKind::kNumber, "0", 0, 255},
    // 186: capture file base name (empty = caller #)
    {LineKind::kBaseName, "OPLOUNGE", 0, 8},
    // 187: verify uploaded files
    {LineKind::kYesNo, "0"},
    // 188: stop clock during capture download
    {LineKind::kYesNo, "0"},
    // 189: sysop may be paged from
    {LineKind::kTime, "00:00"},
    // 190: sysop may be paged until
    {LineKind::kTime, "23:59"},
    // 191: log caller number
    {LineKind::kYesNo, "0"},
    // 192: log connect string
    {LineKind::kYesNo, "0"},
    // 193: log security level
    {LineKind::kYesNo, "0"},
    // 194: re-read PWRD when joining a conference
    {LineKind::kYesNo, "-1"},
    // 195: confirm caller name
    {LineKind::kYesNo, "0"},
    // 196: offer a comment after failed password
    {LineKind::kYesNo, "0"},
    // 197: confirm before G logoff
    {LineKind::kYesNo, "0"},
    // 198: upload description lines (0 read as 1)
    {LineKind::kNumber, "99", 0, 99},
    // 199: group chat control file CHAT.DAT
    {LineKind::kFile, "C:\\PCB\\MAIN\\CHAT.DAT", 0, 31},
    // 200: statistics file PCBSTATS.DAT
    {LineKind::kFile, "C:\\PCB\\MAIN\\PCBSTATS.DAT", 0, 32},
    // 201: group chat menu
    {LineKind::kFile, "", 0, 32},
    // 202: screen shown to non-ANSI callers
    {LineKind::kFile, "", 0, 32},
    // 203: slow drive letters (ranges with -)
    {LineKind::kDrives, "P", 0, 26},
    // 204: swap file
    {LineKind::kFile, ".\\PCBSWAP.$$$", 0, 32},
    // 205: swap out during shells
    {LineKind::kYesNo, "0"},
    // 206: no batch uploads
    {LineKind::kYesNo, "0"},
    // 207: comments always go to main board
    {LineKind::kYesNo, "-1"},
    // 208: foreign: 0Dh line separators
    {LineKind::kYesNo, "0"},
    // 209: log missed connections
    {LineKind::kYesNo, "-1"},
    // 210: treat 16550 as 16450
    {LineKind::kYesNo, "0"},
    // 211: force 16550A use
    {LineKind::kYesNo, "0"},
    // 212: reset modem while idle
    {LineKind::kYesNo, "0"},
    // 213: node number floats via USERNET
    {LineKind::kYesNo, "0"},
    // 214: U/D become UB/DB with batch protocol
    {LineKind::kYesNo, "-1"},
    // 215: new users joined to public confs
    {LineKind::kYesNo, "0"},
    // 216: scan for new bulletins at logon
    {LineKind::kYesNo, "0"},
    // 217: create missing MSGS file on join
    {LineKind::kYesNo, "-1"},
    // 218: verify carrier loss before recycle
    {LineKind::kYesNo, "-1"},
    // 219: encrypt USERS file
    {LineKind::kYesNo, "0"},
    // 220: upload time credit x10 (10 = 1.0)
    {LineKind::kNumber, "100", 0, 9999},
    // 221: upload byte credit x10
    {LineKind::kNumber, "100", 0, 9999},
    // 222: default colour attribute (decimal)
    {LineKind::kNumber, "7", 0, 255},
    // 223: message header DATE line colour
    {LineKind::kNumber, "59", 0, 255},
    // 224: message header TO line colour
    {LineKind::kNumber, "31", 0, 255},
    // 225: message header FROM line colour
    {LineKind::kNumber, "31", 0, 255},
    // 226: message header SUBJ line colour
    {LineKind::kNumber, "31", 0, 255},
    // 227: message header READ line colour
    {LineKind::kNumber, "23", 0, 255},
    // 228: message header CONF line colour
    {LineKind::kNumber, "23", 0, 255},
    // 229: netmail origin text
    {LineKind::kText, "The Operators Lounge", 0, 60},
    // 230: EVENT.DAT file
    {LineKind::kFile, "C:\\PCB\\MAIN\\EVENT.DAT", 0, 32},
    // 231: event files directory
    {LineKind::kDirectory, "C:\\PCB\\EVENTS\\", 0, 32},
    // 232: default CMD.LST
    {LineKind::kFile, "", 0, 31},
    // 233: password needed to exit to DOS
    {LineKind::kYesNo, "0"},
    // 234: level: sysop function 15 (drop/recycle)
    {LineKind::kNumber, "110", 0, 999},
    // 235: level: BROADCAST
    {LineKind::kNumber, "110", 0, 999},
    // 236: level: view private upload dir
    {LineKind::kNumber, "110", 0, 999},
    // 237: level: generic @USER@ messages
    {LineKind::kNumber, "110", 0, 999},
    // 238: level: edit message headers
    {LineKind::kNumber, "110", 0, 999},
    // 239: level: protect messages
    {LineKind::kNumber, "110", 0, 999},
    // 240: level: overwrite files on upload
    {LineKind::kNumber, "110", 0, 999},
    // 241: placeholder, old move level (doc: copy/move)
    {LineKind::kNumber, "110", 0, 999},
    // 242: COMMAND /E: size for shells (0 = leave out)
    {LineKind::kNumber, "0", 0, 9999},
    // 243: level that bypasses the low-speed limit
    {LineKind::kNumber, "100", 0, 255},
    // 244: all-files list for upload dupe checks
    {LineKind::kFile, "", 0, 32},
    // 245: Fido enabled (doc: reserved)
    {LineKind::kYesNo, "0"},
    // 246: Fido config file, unused since 15.22 (doc: reserved)
    {LineKind::kFile, "C:\\PCB\\FIDO\\PCBFIDO.CFG", 0, 32},
    // 247: Fido queue file, unused since 15.22 (doc: reserved)
    {LineKind::kFile, "C:\\PCB\\FIDO\\FIDOQUE.DAT", 0, 32},
    // 248: prompt to read waiting mail
    {LineKind::kYesNo, "-1"},
    // 249: logon questionnaire
    {LineKind::kFile, "", 0, 31},
    // 250: answers to line 249
    {LineKind::kFile, "", 0, 31},
    // 251: QWK packet base name
    {LineKind::kBaseName, "OPLOUNGE", 0, 8},
    // 252: forbidden upload names list
    {LineKind::kFile, "", 0, 31},
    // 253: level: set pack-out date
    {LineKind::kNumber, "110", 0, 999},
    // 254: level: see all return receipts
    {LineKind::kNumber, "255", 0, 999},
    // 255: swap during $$LOGON/$$LOGOFF
    {LineKind::kYesNo, "-1"},
    // 256: make USERS.SYS for $$LOGON
    {LineKind::kYesNo, "0"},
    // 257: graphics on by default at logon
    {LineKind::kYesNo, "0"},
    // 258: batch run after slow-drive copy
    {LineKind::kFile, "", 0, 31},
    // 259: alias may be changed later
    {LineKind::kYesNo, "0"},
    // 260: leave local sessions out of stats
    {LineKind::kYesNo, "0"},
    // 261: days before forced password change
    {LineKind::kNumber, "90", 0, 999},
    // 262: days of warning before that
    {LineKind::kNumber, "30", 0, 999},
    // 263: record group chat
    {LineKind::kYesNo, "-1"},
    // 264: show aliases in node list
    {LineKind::kYesNo, "-1"},
    // 265: minimum password length
    {LineKind::kNumber, "6", 0, 255},
    // 266: handles allowed in group chat
    {LineKind::kYesNo, "0"},
    // 267: command display files directory
    {LineKind::kDirectory, "", 0, 31},
    // 268: always show INTRO on join
    {LineKind::kYesNo, "0"},
    // 269: new users: skip protocol question
    {LineKind::kYesNo, "0"},
    // 270: new users: skip alias question
    {LineKind::kYesNo, "0"},
    // 271: exit to DOS after a missed connect
    {LineKind::kYesNo, "0"},
    // 272: use OS/2 comm API for line 52
    {LineKind::kYesNo, "0"},
    // 273: accounting enabled
    {LineKind::kYesNo, "-1"},
    // 274: show money amounts
    {LineKind::kYesNo, "-1"},
    // 275: charges run concurrently
    {LineKind::kYesNo, "0"},
    // 276: peak period starts
    {LineKind::kTime, "01:00"},
    // 277: peak period ends
    {LineKind::kTime, "23:00"},
    // 278: accounting rate config file
    {LineKind::kFile, "C:\\PCB\\ACCOUNT.CFG", 0, 31},
    // 279: accounting info screen
    {LineKind::kFile, "", 0, 31},
    // 280: accounting warning screen
    {LineKind::kFile, "", 0, 31},
    // 281: accounting tracking file
    {LineKind::kFile, "TRACK.TXT", 0, 31},
    // 282: accounting logoff screen
    {LineKind::kFile, "", 0, 31},
    // 283: UUCP base directory
    {LineKind::kDirectory, "C:\\PCB\\UUCP\\", 0, 32},
    // 284: UUCP spool directory
    {LineKind::kDirectory, "C:\\PCB\\UUCP\\SPOOL\\", 0, 32},
    // 285: UUCP log directory
    {LineKind::kDirectory, "C:\\PCB\\UUCP\\LOGS\\", 0, 32},
    // 286: UUCP compress batch (obsolete, written raw)
    {LineKind::kFile, "", 0, 32},
    // 287: UUCP decompress batch
    {LineKind::kFile, "C:\\PCB\\UUCP\\DECOMP.BAT", 0, 32},
    // 288: UUCP site name
    {LineKind::kText, "oplounge", 0, 16},
    // 289: UUCP domain
    {LineKind::kText, "oplounge.example", 0, 32},
    // 290: mail host
    {LineKind::kText, "mailhub", 0, 16},
    // 291: news host
    {LineKind::kText, "newshub", 0, 16},
    // 292: default news distribution
    {LineKind::kText, "world", 0, 16},
    // 293: offset from GMT
    {LineKind::kGmtOffset, "+0100", 0, 5},
    // 294: name separator character
    {LineKind::kOneChar, ".", 0, 1},
    // 295: organization text
    {LineKind::kText, "The Operators Lounge, somewhere on the net", 0, 64},
    // 296: high-ASCII handling in UUCP mail
    {LineKind::kHighAscii, "C"},
    // 297: conference for Internet mail
    {LineKind::kNumber, "101", 0, 65535},
    // 298: conference for junk news
    {LineKind::kNumber, "102", 0, 65535},
    // 299: bang-style domain
    {LineKind::kYesNo, "0"},
    // 300: sub-domain
    {LineKind::kYesNo, "0"},
    // 301: node imports inbound packets
    {LineKind::kYesNo, "-1"},
    // 302: node handles orphan packets
    {LineKind::kYesNo, "0"},
    // 303: node exports mail
    {LineKind::kYesNo, "-1"},
    // 304: node may dial out
    {LineKind::kYesNo, "-1"},
    // 305: minutes between inbound checks
    {LineKind::kNumber, "1", 0, 9999},
    // 306: minutes between export checks
    {LineKind::kNumber, "1", 0, 9999},
    // 307: minutes between dial-out checks
    {LineKind::kNumber, "1", 0, 9999},
    // 308: default Fido zone (doc: dial-out start)
    {LineKind::kNumber, "0", 0, 65535},
    // 309: default Fido net (doc: dial-out end)
    {LineKind::kNumber, "0", 0, 65535},
    // 310: peak days, Sunday first
    {LineKind::kWeekDays, "NNNNNNN"},
    // 311: holidays file
    {LineKind::kFile, "", 0, 31},
    // 312: newsgroup moderators list
    {LineKind::kFile, "", 0, 32},
    // 313: modem init string #2
    {LineKind::kText, "", 0, 41},
    // 314: modem answer string (empty read as ATA)
    {LineKind::kText, "ATA", 0, 41},
    // 315: ignore drop level (accounting)
    {LineKind::kYesNo, "-1"},
    // 316: modem dial prefix (empty read as ATDT)
    {LineKind::kText, "ATDT", 0, 41},
    // 317: redials when busy (0 read as 1)
    {LineKind::kNumber, "1", 0, 9999},
    // 318: connect attempts (0 read as 100)
    {LineKind::kNumber, "100", 0, 9999},
    // 319: import mail right after a transfer
    {LineKind::kYesNo, "0"},
    // 320: level: send crash mail
    {LineKind::kNumber, "0", 0, 999},
    // 321: Fido logging detail
    {LineKind::kNumber, "0", 0, 255},
    // 322: write *.MSG files
    {LineKind::kYesNo, "0"},
    // 323: Fido routing
    {LineKind::kYesNo, "0"},
    // 324: Fido config directory (doc says file)
    {LineKind::kDirectory, "C:\\PCB\\FIDO\\", 0, 32},
    // 325: mail for unknown users kept aside
    {LineKind::kYesNo, "0"},
    // 326: sysop renamed FIDO_SYSOP on import
    {LineKind::kYesNo, "0"},
    // 327: dupe check by path
    {LineKind::kYesNo, "0"},
    // 328: dupe check by MSGID
    {LineKind::kYesNo, "0"},
    // 329: messages tracked per conference
    {LineKind::kNumber, "0", 0, 999999999},
    // 330: send response messages
    {LineKind::kYesNo, "0"},
    // 331: allow pass-through
    {LineKind::kYesNo, "0"},
    // 332: forward areafix requests
    {LineKind::kYesNo, "0"},
    // 333: add new Fido areas automatically
    {LineKind::kYesNo, "0"},
    // 334: re-address routed packets
    {LineKind::kYesNo, "0"},
    // 335: route echomail
    {LineKind::kYesNo, "0"},
    // 336: OS/2 minimise: $$LOGON/$$LOGOFF
    {LineKind::kNumber, "2", 0, 3},
    // 337: OS/2 minimise: external protocols
    {LineKind::kNumber, "1", 0, 3},
    // 338: OS/2 minimise: doors
    {LineKind::kNumber, "1", 0, 3},
    // 339: OS/2 minimise: upload test
    {LineKind::kNumber, "2", 0, 3},
    // 340: OS/2 minimise: file viewer
    {LineKind::kNumber, "1", 0, 3},
    // 341: OS/2 minimise: PCBQWK/PCBCMPRS
    {LineKind::kNumber, "2", 0, 3},
    // 342: OS/2 minimise: other shells
    {LineKind::kNumber, "2", 0, 3},
    // 343: OS/2 priority: normal work
    {LineKind::kNumber, "5", -31, 31},
    // 344: OS/2 priority: external protocols
    {LineKind::kNumber, "0", -31, 31},
    // 345: OS/2 priority: PCBQWK/PCBCMPRS
    {LineKind::kNumber, "-5", -31, 31},
    // 346: OS/2 priority: other shells
    {LineKind::kNumber, "-5", -31, 31},
    // 347: OS/2 priority: Fido import
    {LineKind::kNumber, "-5", -31, 31},
    // 348: OS/2 priority: Fido export
    {LineKind::kNumber, "-5", -31, 31},
    // 349: network file-copy command (written raw)
    {LineKind::kPlainText, "", 0, 31},
}};

}  // namespace

const std::array<BoardLine, kBoardLines>& BoardLayout() { return kLayout; }

}  // namespace tarvelin::test_support
