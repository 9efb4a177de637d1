#pragma once
// Every setting of the system declared once, as a typed entry: its registered name, its settings
// string, its byte place and, for numbers, what a blank or unreadable text reads and the range the
// value is held to. Code reads and writes a setting through its entry (settings::logChanges.is("1"),
// settings::amountDecimals.value()); the registry, the settings windows and the technician console
// take the name and place from the same entries. The entries of the touch-screen ordering controls
// are in common/touchsettingentries.h.
//
// Switches hold "1", "0" or "!" and are compared exactly: blank is never the same as "0".

#include "common/settings.h"

#include <span>

namespace vm::settings {

// A setting's name and place: Big5 bytes pos..pos+len-1 of settings string `string` ('1',
// '2'..'9', '0', 'a'..'j').
struct Setting
{
    const char *name;
    char string;
    int pos;
    int len;

    constexpr Setting(const char *name, char string, int pos, int len)
        : name(name), string(string), pos(pos), len(len)
    {
    }

    // The setting's text from the strings in memory (read as getNmark reads).
    QString text() const;
    // Puts value (cut or padded with blanks to the setting's length) into its place in memory.
    void set(const QString &value) const;
    // The change that writes this setting's bytes to the settings file.
    SettingsChange change() const;
    // The registry's definition.
    SettingDef def() const;
    QString key() const { return QString::fromLatin1(name); }
    QString stringName() const { return QString(QLatin1Char(string)); }
};

// A text: a caption, a folder, a prefix, a program.
struct Text : Setting
{
    using Setting::Setting;
};

// A switch or a choice of one byte.
struct Switch : Setting
{
    constexpr Switch(const char *name, char string, int pos) : Setting(name, string, pos, 1) {}
    // Its text is exactly `value`.
    bool is(const char *value) const;
};

// A whole number: its text trimmed; `fallback` when that is no number; held to min..max.
struct Number : Setting
{
    int fallback;
    int min;
    int max;

    constexpr Number(const char *name, char string, int pos, int len, int fallback, int min, int max)
        : Setting(name, string, pos, len), fallback(fallback), min(min), max(max)
    {
    }
    int value() const;
};

// A number of decimals: one digit, 0 to 4.
constexpr Number decimals(const char *name, char string, int pos)
{
    return Number(name, string, pos, 1, 0, 0, 4);
}

// The bytes from the first byte of `first` to the last byte of `last` (the same string), as one
// change: a window that owns a run of settings writes the run whole.
SettingsChange spanChange(const Setting &first, const Setting &last);

// Registers the entries of an area with the registry (the same entries again are accepted).
void registerEntries(std::span<const Setting *const> entries);

// ---- string 1: the system settings ----

inline constexpr Switch sqlDialect{"sql_dialect", '1', 21};
inline constexpr Switch keepLineNumbers{"keep_line_numbers", '1', 26};
inline constexpr Switch hideBrowseButton{"hide_browse_button", '1', 29};
inline constexpr Switch dateFormat{"date_format", '1', 31};
inline constexpr Switch showStatusBar{"show_status_bar", '1', 38};
inline constexpr Switch closeAllOnExit{"close_all_on_exit", '1', 39};
inline constexpr Switch loginRequired{"login_required", '1', 40};
inline constexpr Number excelPageRows{"excel_page_rows", '1', 55, 3, 0, -99, 999};
inline constexpr Switch reportExportKind{"report_export_kind", '1', 58};
inline constexpr Switch printerPickMode{"printer_pick_mode", '1', 60};
inline constexpr Switch lookupByQuery{"lookup_by_query", '1', 61};
inline constexpr Switch showNullMarker{"show_null_marker", '1', 62};
inline constexpr Switch restoreInputAfterFailedSave{"restore_input_after_failed_save", '1', 64};
inline constexpr Switch softDeleteDocuments{"soft_delete_documents", '1', 76};
inline constexpr Switch excelBuildHidden{"excel_build_hidden", '1', 77};
inline constexpr Switch askPrintPageRange{"ask_print_page_range", '1', 78};
inline constexpr Switch uppercaseKeyInput{"uppercase_key_input", '1', 80};
inline constexpr Number sqlRetryCount{"sql_retry_count", '1', 81, 3, 0, -99, 999};
inline constexpr Switch pageSetupDialog{"page_setup_dialog", '1', 85};
inline constexpr Switch storePaperSizeInReport{"store_paper_size_in_report", '1', 92};
inline constexpr Number sqlLookupRetries{"sql_lookup_retries", '1', 101, 3, 0, -99, 999};
inline constexpr Switch logChanges{"log_changes", '1', 104};
inline constexpr Switch skipUpgradeReindex{"skip_upgrade_reindex", '1', 105};
inline constexpr Switch phraseSource{"phrase_source", '1', 106};
inline constexpr Switch showSettingsDiff{"show_settings_diff", '1', 107};
inline constexpr Switch hideExportButton{"hide_export_button", '1', 108};
inline constexpr Switch hideAdjustButtons{"hide_adjust_buttons", '1', 111};
inline constexpr Switch pageCountMethod{"page_count_method", '1', 112};
inline constexpr Switch noContinuePrompt{"no_continue_prompt", '1', 113};
inline constexpr Switch customMainScreen{"custom_main_screen", '1', 115};
inline constexpr Switch settlementDateNumbering{"settlement_date_numbering", '1', 243};
inline constexpr Number ledgerPriceDecimals = decimals("ledger_price_decimals", '1', 251);
inline constexpr Number ledgerAmountDecimals = decimals("ledger_amount_decimals", '1', 252);
inline constexpr Switch labelPresetOne{"label_preset_one", '1', 253};
inline constexpr Switch singlePassword{"single_password", '1', 254};
inline constexpr Number qtyDecimals = decimals("qty_decimals", '1', 261);
inline constexpr Number priceDecimals = decimals("price_decimals", '1', 262);
inline constexpr Number amountDecimals = decimals("amount_decimals", '1', 263);
inline constexpr Switch dealerPrices{"dealer_prices", '1', 265};
// Two bytes each, at 266, 268, ... 274; the first byte of the fifth is tile_dealer_prices.
inline constexpr Text dealerPriceName[5] = {
    {"dealer_price_name_1", '1', 266, 2}, {"dealer_price_name_2", '1', 268, 2},
    {"dealer_price_name_3", '1', 270, 2}, {"dealer_price_name_4", '1', 272, 2},
    {"dealer_price_name_5", '1', 274, 2},
};
inline constexpr Switch tileDealerPrices{"tile_dealer_prices", '1', 274};
inline constexpr Text settlementDateNumberPrefix{"settlement_date_number_prefix", '1', 285, 1};
inline constexpr Switch goodsPictureStretch{"goods_picture_stretch", '1', 287};
inline constexpr Switch customerNumbering{"customer_numbering", '1', 288};
inline constexpr Text customerNumberPrefix{"customer_number_prefix", '1', 289, 1};
inline constexpr Switch lockTalkRecords{"lock_talk_records", '1', 290};
inline constexpr Switch bookingNumbering{"booking_numbering", '1', 291};
inline constexpr Text bookingNumberPrefix{"booking_number_prefix", '1', 292, 1};
inline constexpr Switch stayNumbering{"stay_numbering", '1', 293};
inline constexpr Text stayNumberPrefix{"stay_number_prefix", '1', 294, 1};
inline constexpr Switch settlementNumbering{"settlement_numbering", '1', 295};
inline constexpr Text settlementNumberPrefix{"settlement_number_prefix", '1', 296, 1};
inline constexpr Switch depositNumbering{"deposit_numbering", '1', 297};
inline constexpr Text depositNumberPrefix{"deposit_number_prefix", '1', 298, 1};
inline constexpr Switch refundNumbering{"refund_numbering", '1', 299};
inline constexpr Text refundNumberPrefix{"refund_number_prefix", '1', 300, 1};
// The single login's id and password (string 1) and the password's salted hash (string j).
inline constexpr Text loginUserId{"login_user_id", '1', 335, 10};
inline constexpr Text loginPassword{"login_password", '1', 345, 15};
inline constexpr Text loginPasswordHash{"login_password_hash", 'j', 401, 100};

// ---- strings 2 to 4: captions ----

// The customer user-defined fields, 20 bytes each. Bytes 267 (in caption 14) and 375 (in
// caption 19) are also read as switches.
inline constexpr Text customerFieldCaption[20] = {
    {"customer_field_caption_1", '2', 1, 20},    {"customer_field_caption_2", '2', 21, 20},
    {"customer_field_caption_3", '2', 41, 20},   {"customer_field_caption_4", '2', 61, 20},
    {"customer_field_caption_5", '2', 81, 20},   {"customer_field_caption_6", '2', 101, 20},
    {"customer_field_caption_7", '2', 121, 20},  {"customer_field_caption_8", '2', 141, 20},
    {"customer_field_caption_9", '2', 161, 20},  {"customer_field_caption_10", '2', 181, 20},
    {"customer_field_caption_11", '2', 201, 20}, {"customer_field_caption_12", '2', 221, 20},
    {"customer_field_caption_13", '2', 241, 20}, {"customer_field_caption_14", '2', 261, 20},
    {"customer_field_caption_15", '2', 281, 20}, {"customer_field_caption_16", '2', 301, 20},
    {"customer_field_caption_17", '2', 321, 20}, {"customer_field_caption_18", '2', 341, 20},
    {"customer_field_caption_19", '2', 361, 20}, {"customer_field_caption_20", '2', 381, 20},
};
inline constexpr Switch settlementSubtotalFromPayments{"settlement_subtotal_from_payments", '2', 375};
inline constexpr Switch thobjmpCostFromStandard{"thobjmp_cost_from_standard", '2', 267};

// The customer remark captions, the captions of the two custom room prices; the first byte of the
// second remark caption is a switch.
inline constexpr Text customerRemarkCaption[4] = {
    {"customer_remark_caption_1", '3', 1, 10}, {"customer_remark_caption_2", '3', 11, 10},
    {"customer_remark_caption_3", '3', 21, 10}, {"customer_remark_caption_4", '3', 31, 10},
};
inline constexpr Text roomPriceCaption[2] = {
    {"room_price_caption_1", '3', 41, 8}, {"room_price_caption_2", '3', 49, 8},
};
inline constexpr Switch settlementTaxEditable{"settlement_tax_editable", '3', 11};
inline constexpr Number thobjmpFontSize{"thobjmp_font_size", '3', 91, 2, 0, -9, 99};
inline constexpr Switch invoiceListOwnDecimals{"invoice_list_own_decimals", '3', 288};
inline constexpr Number invoiceListAmountDecimals = decimals("invoice_list_amount_decimals", '3', 289);

// The goods user-defined fields, 20 bytes each; bytes 67 and 70 (in caption 4) are also switches.
inline constexpr Text goodsFieldCaption[20] = {
    {"goods_field_caption_1", '4', 1, 20},    {"goods_field_caption_2", '4', 21, 20},
    {"goods_field_caption_3", '4', 41, 20},   {"goods_field_caption_4", '4', 61, 20},
    {"goods_field_caption_5", '4', 81, 20},   {"goods_field_caption_6", '4', 101, 20},
    {"goods_field_caption_7", '4', 121, 20},  {"goods_field_caption_8", '4', 141, 20},
    {"goods_field_caption_9", '4', 161, 20},  {"goods_field_caption_10", '4', 181, 20},
    {"goods_field_caption_11", '4', 201, 20}, {"goods_field_caption_12", '4', 221, 20},
    {"goods_field_caption_13", '4', 241, 20}, {"goods_field_caption_14", '4', 261, 20},
    {"goods_field_caption_15", '4', 281, 20}, {"goods_field_caption_16", '4', 301, 20},
    {"goods_field_caption_17", '4', 321, 20}, {"goods_field_caption_18", '4', 341, 20},
    {"goods_field_caption_19", '4', 361, 20}, {"goods_field_caption_20", '4', 381, 20},
};
inline constexpr Switch thobjmpPoleDisplay{"thobjmp_pole_display", '4', 67};
inline constexpr Switch thobjmpPoleDisplayModel{"thobjmp_pole_display_model", '4', 70};

// ---- string 5: the optional modules ----

inline constexpr Switch callerIdEnabled{"caller_id_enabled", '5', 1};
inline constexpr Text callerIdFolder{"caller_id_folder", '5', 2, 40};
inline constexpr Switch extensionByAccount{"extension_by_account", '5', 42};
inline constexpr Text extensionNumber{"extension_number", '5', 43, 5};
inline constexpr Switch autoAnswer{"auto_answer", '5', 48};
inline constexpr Switch messageNumbering{"message_numbering", '5', 49};
inline constexpr Text messageNumberPrefix{"message_number_prefix", '5', 50, 1};
inline constexpr Switch smsEnabled{"sms_enabled", '5', 51};
inline constexpr Switch smsProvider{"sms_provider", '5', 52};
inline constexpr Text smsAccount{"sms_account", '5', 53, 20};
inline constexpr Text smsPassword{"sms_password", '5', 73, 20};
inline constexpr Switch mailEnabled{"mail_enabled", '5', 93};
inline constexpr Switch mailShowWindow{"mail_show_window", '5', 94};
inline constexpr Switch todoEnabled{"todo_enabled", '5', 95};
inline constexpr Switch importEnabled{"import_enabled", '5', 96};
inline constexpr Switch todoNumbering{"todo_numbering", '5', 97};
inline constexpr Text todoNumberPrefix{"todo_number_prefix", '5', 98, 1};
inline constexpr Switch ledgerEnabled{"ledger_enabled", '5', 99};
inline constexpr Switch ledgerNumbering{"ledger_numbering", '5', 100};
inline constexpr Text ledgerNumberPrefix{"ledger_number_prefix", '5', 101, 1};
inline constexpr Switch postSettlements{"post_settlements", '5', 102};
inline constexpr Text settlementLedgerItem{"settlement_ledger_item", '5', 103, 10};
inline constexpr Switch postDeposits{"post_deposits", '5', 113};
inline constexpr Text depositLedgerItem{"deposit_ledger_item", '5', 114, 10};
inline constexpr Switch postRefunds{"post_refunds", '5', 124};
inline constexpr Text refundLedgerItem{"refund_ledger_item", '5', 125, 10};
inline constexpr Switch invoiceEnabled{"invoice_enabled", '5', 135};
inline constexpr Text paymentInvoiceItem{"payment_invoice_item", '5', 136, 20};
inline constexpr Text depositInvoiceItem{"deposit_invoice_item", '5', 156, 20};
inline constexpr Switch invoiceRangeNumbering{"invoice_range_numbering", '5', 176};
inline constexpr Text invoiceRangeNumberPrefix{"invoice_range_number_prefix", '5', 177, 1};

// ---- string 0: custom main-screen pictures, the language and the keyboard switch ----

inline constexpr Text customPictureFolder{"custom_picture_folder", '0', 1, 40};
inline constexpr Text customTitlePicture{"custom_title_picture", '0', 41, 10};
inline constexpr Text customBannerPicture{"custom_banner_picture", '0', 51, 10};
inline constexpr Switch englishUi{"english_ui", '0', 97};
inline constexpr Switch switchInputMethod{"switch_input_method", '0', 129};

// ---- strings h and i: programs, ports and addresses (blank or only "0": not set) ----

inline constexpr Text faxFaxstatProgram{"fax_faxstat_program", 'h', 1, 100};
inline constexpr Text faxSendfaxProgram{"fax_sendfax_program", 'h', 101, 100};
inline constexpr Text smtpServer{"smtp_server", 'h', 201, 60};
inline constexpr Text smtpAccount{"smtp_account", 'h', 261, 60};
inline constexpr Text poleDisplayPorts{"pole_display_ports", 'h', 321, 100};
inline constexpr Text invoicePrinterPorts{"invoice_printer_ports", 'h', 421, 100};
inline constexpr Text aboutWebAddress{"about_web_address", 'i', 1, 100};
inline constexpr Text aboutMailAddress{"about_mail_address", 'i', 101, 100};
inline constexpr Text smsGatewayHost{"sms_gateway_host", 'i', 201, 100};
inline constexpr Text mailClientCommand{"mail_client_command", 'i', 301, 100};
inline constexpr Text mailSendCommand{"mail_send_command", 'i', 401, 100};

// ---- the groups the registry holds ----

// Registered when the registry is made, in this order.
inline constexpr const Setting *systemSettings[] = {
    &sqlDialect, &keepLineNumbers, &hideBrowseButton, &dateFormat, &showStatusBar, &closeAllOnExit,
    &loginRequired, &excelPageRows, &reportExportKind, &printerPickMode, &lookupByQuery, &showNullMarker,
    &restoreInputAfterFailedSave, &softDeleteDocuments, &excelBuildHidden, &askPrintPageRange,
    &uppercaseKeyInput, &sqlRetryCount, &pageSetupDialog, &storePaperSizeInReport, &sqlLookupRetries,
    &logChanges, &skipUpgradeReindex, &phraseSource, &showSettingsDiff, &hideExportButton,
    &hideAdjustButtons, &pageCountMethod, &noContinuePrompt, &customMainScreen, &settlementDateNumbering,
    &ledgerAmountDecimals, &labelPresetOne, &singlePassword, &qtyDecimals, &priceDecimals, &amountDecimals,
    &dealerPrices, &dealerPriceName[0], &dealerPriceName[1], &dealerPriceName[2], &dealerPriceName[3],
    &dealerPriceName[4], &settlementDateNumberPrefix, &goodsPictureStretch, &customerNumbering,
    &customerNumberPrefix, &bookingNumbering, &bookingNumberPrefix, &stayNumbering, &stayNumberPrefix,
    &settlementNumbering, &settlementNumberPrefix, &depositNumbering, &depositNumberPrefix,
    &refundNumbering, &refundNumberPrefix,
    &customerFieldCaption[0], &customerFieldCaption[1], &customerFieldCaption[2], &customerFieldCaption[3],
    &customerFieldCaption[4], &customerFieldCaption[5], &customerFieldCaption[6], &customerFieldCaption[7],
    &customerFieldCaption[8], &customerFieldCaption[9], &customerFieldCaption[10], &customerFieldCaption[11],
    &customerFieldCaption[12], &customerFieldCaption[13], &customerFieldCaption[14], &customerFieldCaption[15],
    &customerFieldCaption[16], &customerFieldCaption[17], &customerFieldCaption[18], &customerFieldCaption[19],
    &settlementSubtotalFromPayments, &thobjmpCostFromStandard,
    &customerRemarkCaption[0], &customerRemarkCaption[1], &customerRemarkCaption[2], &customerRemarkCaption[3],
    &roomPriceCaption[0], &roomPriceCaption[1], &settlementTaxEditable, &thobjmpFontSize,
    &goodsFieldCaption[0], &goodsFieldCaption[1], &goodsFieldCaption[2], &goodsFieldCaption[3],
    &goodsFieldCaption[4], &goodsFieldCaption[5], &goodsFieldCaption[6], &goodsFieldCaption[7],
    &goodsFieldCaption[8], &goodsFieldCaption[9], &goodsFieldCaption[10], &goodsFieldCaption[11],
    &goodsFieldCaption[12], &goodsFieldCaption[13], &goodsFieldCaption[14], &goodsFieldCaption[15],
    &goodsFieldCaption[16], &goodsFieldCaption[17], &goodsFieldCaption[18], &goodsFieldCaption[19],
    &thobjmpPoleDisplay, &thobjmpPoleDisplayModel,
    &callerIdEnabled, &extensionByAccount, &extensionNumber, &messageNumbering, &messageNumberPrefix,
    &smsEnabled, &mailEnabled, &mailShowWindow, &todoEnabled, &importEnabled, &todoNumbering,
    &todoNumberPrefix, &ledgerEnabled, &ledgerNumbering, &ledgerNumberPrefix, &postSettlements,
    &settlementLedgerItem, &postDeposits, &depositLedgerItem, &postRefunds, &refundLedgerItem,
    &invoiceEnabled, &invoiceRangeNumbering, &invoiceRangeNumberPrefix,
    &customPictureFolder, &customTitlePicture, &customBannerPicture, &englishUi, &switchInputMethod,
    &ledgerPriceDecimals, &invoiceListOwnDecimals, &invoiceListAmountDecimals,
};

// The settings windows' own (the shell registers them with the windows).
inline constexpr const Setting *settingsWindowSettings[] = {
    &dealerPrices, &dealerPriceName[0], &dealerPriceName[1], &dealerPriceName[2], &dealerPriceName[3],
    &dealerPriceName[4], &tileDealerPrices, &goodsPictureStretch, &lockTalkRecords, &callerIdFolder,
    &autoAnswer, &smsProvider, &smsAccount, &smsPassword, &postSettlements, &settlementLedgerItem,
    &postDeposits, &depositLedgerItem, &postRefunds, &refundLedgerItem, &paymentInvoiceItem,
    &depositInvoiceItem, &smsGatewayHost,
};

inline constexpr const Setting *loginSettings[] = {&singlePassword, &loginUserId, &loginPassword, &loginPasswordHash};
inline constexpr const Setting *librarySettings[] = {&faxFaxstatProgram, &faxSendfaxProgram, &smtpServer,
                                                     &smtpAccount, &poleDisplayPorts};
inline constexpr const Setting *serialPortSettings[] = {&invoicePrinterPorts};
inline constexpr const Setting *invoiceItemSettings[] = {&paymentInvoiceItem, &depositInvoiceItem};
inline constexpr const Setting *talkRecordSettings[] = {&lockTalkRecords};
inline constexpr const Setting *aboutSettings[] = {&aboutWebAddress, &aboutMailAddress};
inline constexpr const Setting *mailCommandSettings[] = {&mailClientCommand, &mailSendCommand};

} // namespace vm::settings
