/*
 * Gives the engine's layers one set of numbers for success and failure, which the section
 * functions hand on unchanged when a call beneath them fails. The groups use separate ranges, 1 to
 * 38, 40 to 65, 1001 to 1008, 1010 to 1026, 5002 to 5004 and 6001 to 6003, so a number alone shows
 * its group. A negated system error lands at the top of the unsigned range, for example 5 becomes
 * 4294967291, far from these constants. They have internal linkage, so several source files can
 * include them.
 */
#pragma once
#include <cstdint>

// Result codes of the wallet database engine: unsigned, 0 for success. Each name is the
// resource key of its text without the "IDS_" prefix. A failing file-system step answers its
// operating-system error number negated.
namespace DBWallet {

// Must stay 0: callers test a result with "if (uint32_t code = ...)", which takes any other value
// as a failure.
constexpr uint32_t RESULT_OK = 0;

// Block file.
constexpr uint32_t DBA_INVALID_HEADER = 1;
constexpr uint32_t DBA_FILE_OPEN = 2;
// readRawBlocks answers this both for a failing read and for one that moves no bytes, so reading
// past the end of the file gives it too. readSectionContent uses it when a section yields fewer
// bytes than its length.
constexpr uint32_t DBA_FILE_READ = 3;
// As with reading, a write that moves no bytes counts as failed, even when the stream reports no
// error.
constexpr uint32_t DBA_FILE_WRITE = 4;
constexpr uint32_t DBA_SIGNATURE = 5;
constexpr uint32_t DBA_CHECKSUM = 6;
constexpr uint32_t DBA_BLKSIZE = 7;
constexpr uint32_t DBA_VERSION = 8;
constexpr uint32_t DBA_SECTION_NUMBER = 9;
constexpr uint32_t DBA_INVALID_BLOCK = 10;
constexpr uint32_t DBA_INVALID_BUFFER = 11;
// Also the answer of readSectionContent for a length that does not fit in 32 bits, where no buffer
// is tried. Comments in other headers quote this code as 12.
constexpr uint32_t DBA_NOT_ENOUGH_MEMORY = 12;
constexpr uint32_t DBA_BLOCK_BUFFER_NOT_FOUND = 13;
constexpr uint32_t DBA_FILE_SEEK = 14;
constexpr uint32_t DBA_DATABASE_NOT_OPEN = 15;
constexpr uint32_t DBA_APP_DATA_SIZE = 16;
constexpr uint32_t DBA_SXN_NUMBER_IN_USE = 17;
constexpr uint32_t DBA_NO_SXN_NUMBERS_FREE = 18;
constexpr uint32_t DBA_RECORD_TYPE = 19;
constexpr uint32_t DBA_RECORD_NOT_PRESENT = 20;
constexpr uint32_t DBA_FLUSH_FILE = 21;
constexpr uint32_t DBA_FILE_INUSE = 22;
constexpr uint32_t DBA_BLOCK_ZERO_WRITE = 23;
constexpr uint32_t DBA_UNCOMMITED_UPDATES = 24;
constexpr uint32_t DBA_COMPACT_UNNEEDED = 25;
constexpr uint32_t DBA_COMPACT_ABORT = 26;
constexpr uint32_t DBA_UNABLE_TO_LOCK = 27;
constexpr uint32_t DBA_MUTEX_CREATE = 28;
constexpr uint32_t DBA_SHARED_PAGE_CREATE = 29;
constexpr uint32_t DBA_NOTIFY_LIST_FULL = 30;
constexpr uint32_t DBA_NO_MORE_SPACE = 31;
constexpr uint32_t DBA_ERR_READ_ONLY = 32;
constexpr uint32_t DBA_ERR_FILE_DOES_NOT_EXIST = 33;
constexpr uint32_t DBA_ERR_NOT_WRITE_ENABLED = 34;
constexpr uint32_t DBA_ERR_NOT_UNDOABLE = 35;
constexpr uint32_t DBA_ERR_FOREIGN_CHANGES = 36;
constexpr uint32_t DBA_ERR_CANCEL = 37;
constexpr uint32_t DBA_ERR_SIZE_ZERO_FILE = 38;

// Wallet.
constexpr uint32_t DBW_APPLICATION_ID = 40;
constexpr uint32_t DBW_DATABASE_VERSION = 41;
constexpr uint32_t DBW_DATABASE_FORMAT = 42;
// Each layer has its own code for this: 12, 43, 1002 and 6001. A caller that treats lack of memory
// specially has to test for the ones its calls can answer.
constexpr uint32_t DBW_NOT_ENOUGH_MEMORY = 43;
constexpr uint32_t DBW_CATEGORIES_NOT_OPEN = 44;
constexpr uint32_t DBW_CATEGORY_NOT_PRESENT = 45;
constexpr uint32_t DBW_RECORD_NOT_FOUND = 46;
constexpr uint32_t DBW_NO_CURRENT_TABLE = 47;
constexpr uint32_t DBW_CARD_TYPE = 48;
constexpr uint32_t DBW_INCORRECT_PASSWORD = 49;
constexpr uint32_t DBW_INVALID_RECORD_LENGTH = 50;
constexpr uint32_t DBW_PASSWORD_NOT_GIVEN = 51;
constexpr uint32_t DBW_DATABASE_VERSION_OLD = 52;
constexpr uint32_t DBW_DATABASE_CONVERSION = 53;
constexpr uint32_t DBW_ENCRYPTION_TYPE = 54;
constexpr uint32_t DBW_ENCRYPTION_TOO_GOOD = 55;
constexpr uint32_t DBW_ENCRYPTION_NOT_INITIALIZED = 56;
constexpr uint32_t DBW_CARD_ALREADY_EXISTS = 57;
constexpr uint32_t DBW_CATEGORY_ALREADY_EXISTS = 58;
constexpr uint32_t DBW_NAME_IS_BLANK = 59;
constexpr uint32_t DBW_UNABLE_TO_BACKUP = 60;
constexpr uint32_t DBW_ERR_SXN_NOT_FOUND = 61;
constexpr uint32_t DBW_ERR_COPYFAILED = 62;
constexpr uint32_t DBW_ERR_INCORRECTPASSWORDLOCKOUT = 63;
constexpr uint32_t DBW_FUNCTION_NOT_SUPPORTED = 64;
constexpr uint32_t DBW_FILE_EXISTS = 65;

// Records.
constexpr uint32_t DDR_NON_DYNAMIC = 1001;
constexpr uint32_t DDR_CAN_NOT_ALLOCATE_MEMORY = 1002;
constexpr uint32_t DDR_INVALID_FIELD_LENGTH = 1003;
constexpr uint32_t DDR_ENUMERATION_STOPPED = 1004;
constexpr uint32_t DDR_FIELD_NOT_FOUND = 1005;
constexpr uint32_t DDR_INVALID_FIELD_TYPE = 1006;
constexpr uint32_t DDR_INVALID_VALUE = 1007;
constexpr uint32_t DDR_DATAENCRYPTED = 1008;

// Card records.
constexpr uint32_t DCR_CANT_DECRYPT = 1010;
constexpr uint32_t DCR_CANT_ENCRYPT = 1011;
constexpr uint32_t DCR_FILE_TOO_BIG_TO_EMBED = 1012;
constexpr uint32_t DCR_OPTION_NOT_SUPPORTED = 1013;
constexpr uint32_t DCR_NO_CARD_TYPE = 1014;
constexpr uint32_t DCR_INVALID_SHORTCUT_CARD_TYPE = 1015;
constexpr uint32_t DCR_INVALID_SHORTCUT_FIELD_LABEL = 1016;
constexpr uint32_t DCR_INVALID_SHORTCUT_FIELD_TYPE = 1017;
constexpr uint32_t DCR_INVALID_SHORTCUT_FIELD = 1018;
constexpr uint32_t DCR_INVALID_SHORTCUT_SOURCE = 1019;
constexpr uint32_t DCR_INVALID_CATEGORY = 1020;
constexpr uint32_t DCR_MISSING_NAME = 1021;
constexpr uint32_t DCR_INVALID_DATE_VALUE = 1022;
constexpr uint32_t DCR_INVALID_NUMERIC_VALUE = 1023;
constexpr uint32_t DCR_INVALID_FIELD_FOR_CARD = 1024;
constexpr uint32_t DCR_LINKED_ATTACHMENT_NOT_SUPPORTED = 1025;
constexpr uint32_t DCR_FONTSIZE_INVALID_FOR_CARD_TYPE = 1026;

// Record-array reader (no texts of their own).
constexpr uint32_t RAR_SECTION_KIND = 5002;
constexpr uint32_t RAR_NOT_BOUND = 5003;
constexpr uint32_t RAR_RANGE = 5004;

// Section streams.
constexpr uint32_t DBS_NOT_ENOUGH_MEMORY = 6001;
// The answer of a section stream's read and write before open or create has succeeded, and again
// after close.
constexpr uint32_t DBS_TABLE_NOT_OPEN = 6002;
// The entry could be read but its type is free. A getSectionEntry failure is passed on with its
// own code instead.
constexpr uint32_t DBS_TABLE_DOES_NOT_EXIST = 6003;

} // namespace DBWallet
