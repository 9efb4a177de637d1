/*
 * Lays out, at compile time, where each touch setting is stored: a constant ties a key string to a
 * character, a position under that character and, for text and numbers, a width. The constants run
 * by character and then by position, so a new entry's neighbours show which bytes are already
 * taken. The array at the end points to every constant declared here and to a few, such as
 * englishUi, from the included header. A new constant needs its pointer there to be registered
 * with the rest. Being inline, each constant has one address program-wide, so those pointers agree
 * in every source file.
 */
#pragma once
// The settings of the touch-screen ordering controls, declared once (see common/settingentries.h).
// The ordering controls read them at each use, so a changed setting acts on the next touch. A
// few of them share their bytes with settings of other parts of the system; the registry names
// such pairs on both sides.

#include "common/settingentries.h"

namespace vm::settings {

// The last two arguments are start and width: 92 with 3 covers positions 92 to 94, so the next
// entry can begin at 95. One more character here would run into orderCurrencyCustom.
inline constexpr Text orderCurrencyText{"order_currency_text", '0', 92, 3};
// A Switch takes a single position and so has no width argument. The compiler does not compare the
// key string with the constant's name, so a misspelt key still builds.
inline constexpr Switch orderCurrencyCustom{"order_currency_custom", '0', 95};
inline constexpr Switch tablebtnLockByMachine{"tablebtn_lock_by_machine", '0', 96};
inline constexpr Switch poleDisplayShowTotal{"pole_display_show_total", '0', 171};
inline constexpr Switch scaleEnabled{"scale_enabled", '0', 172};
inline constexpr Switch scaleManual{"scale_manual", '0', 173};
// Covers 174 and 175. No constant declared here claims 176, but that does not prove it free, since
// other parts of the system declare settings as well.
inline constexpr Text scaleReaderArg{"scale_reader_arg", '0', 174, 2};
// Declared as Text, not Number, so this line gives no numeric range; whoever reads it gets no
// limits from the declaration. It covers 177 and 178.
inline constexpr Text scaleRetries{"scale_retries", '0', 177, 2};
// Under a new character the positions count afresh, so only the character and position together
// identify a place. Position 300, for instance, is used under '1' by tilePoleDisplay and under '9'
// by thobjQuantityPromotion.
inline constexpr Switch tgmenubtnSecondScreen{"tgmenubtn_second_screen", '1', 199};
inline constexpr Switch tgmenubtnSecondScreenLines{"tgmenubtn_second_screen_lines", '1', 200};
inline constexpr Switch tilePoleDisplay{"tile_pole_display", '1', 300};
inline constexpr Switch tileCostFromStandard{"tile_cost_from_standard", '1', 328};
inline constexpr Switch thobjrDealerPrices{"thobjr_dealer_prices", '1', 336};
inline constexpr Switch tilePoleDisplayModel{"tile_pole_display_model", '1', 387};
inline constexpr Switch tgmenubtnMemberPrice{"tgmenubtn_member_price", '2', 353};
inline constexpr Switch tgmenubtnAskQuantity{"tgmenubtn_ask_quantity", '2', 392};
inline constexpr Switch posCustomerDisplay{"pos_customer_display", '3', 91};
// Price rules have four separate switches: this one, thobjsPriceRule, thobjpPriceRule and
// thobjprPriceRule. Each has its own position, so changing one leaves the other three as they
// were.
inline constexpr Switch thobjPriceRule{"thobj_price_rule", '3', 133};
inline constexpr Switch gmenubtnReadNoDiscount{"gmenubtn_read_no_discount", '3', 381};
inline constexpr Switch thobjsTaxOnTaxableLines{"thobjs_tax_on_taxable_lines", '3', 386};
inline constexpr Switch thobjsPriceRule{"thobjs_price_rule", '4', 79};
inline constexpr Switch thobjsPoleDisplay{"thobjs_pole_display", '4', 80};
inline constexpr Switch thobjsEditAfterPick{"thobjs_edit_after_pick", '4', 81};
inline constexpr Switch gmenubtnTaxRateFromOrder{"gmenubtn_tax_rate_from_order", '4', 235};
inline constexpr Switch thobjpTicketPeople{"thobjp_ticket_people", '5', 123};
inline constexpr Switch thobjSplitBarcode{"thobj_split_barcode", '5', 206};
// The six barcode numbers form one unbroken run of two-character fields from 207 to 218, right
// behind the switch at 206. Widening or moving one shifts into the next: a width of 3 here would
// take 209, the first character of thobjBarcodeGoodsLength. The closing 99 is the largest number
// two digits can write.
inline constexpr Number thobjBarcodeGoodsStart{"thobj_barcode_goods_start", '5', 207, 2, 0, 0, 99};
inline constexpr Number thobjBarcodeGoodsLength{"thobj_barcode_goods_length", '5', 209, 2, 0, 0, 99};
inline constexpr Number thobjBarcodePriceStart{"thobj_barcode_price_start", '5', 211, 2, 0, 0, 99};
inline constexpr Number thobjBarcodePriceLength{"thobj_barcode_price_length", '5', 213, 2, 0, 0, 99};
inline constexpr Number thobjBarcodeRemarkStart{"thobj_barcode_remark_start", '5', 215, 2, 0, 0, 99};
inline constexpr Number thobjBarcodeRemarkLength{"thobj_barcode_remark_length", '5', 217, 2, 0, 0, 99};
inline constexpr Switch thobjpCommissionByGoods{"thobjp_commission_by_goods", '5', 293};
inline constexpr Switch tgmenubtnSeasoningSets{"tgmenubtn_seasoning_sets", '5', 373};
// Stored apart from tgmenubtnSeasoningSets, at 376 against 373, so this is no inverse of it: both
// can be on or off at once, and code that reads them has to cope with all four combinations.
inline constexpr Switch tgmenubtnSeasoningSetsOff{"tgmenubtn_seasoning_sets_off", '5', 376};
inline constexpr Switch thobjTaxOnTaxableLines{"thobj_tax_on_taxable_lines", '5', 394};
inline constexpr Switch thobjpCommissionEnabled{"thobjp_commission_enabled", '5', 400};
inline constexpr Switch thobjpPriceRule{"thobjp_price_rule", '6', 32};
inline constexpr Switch thobjpEditAfterPick{"thobjp_edit_after_pick", '6', 33};
inline constexpr Switch thobjpAccumulateQuantity{"thobjp_accumulate_quantity", '6', 34};
inline constexpr Switch thobjpCostFromStandard{"thobjp_cost_from_standard", '6', 40};
inline constexpr Switch thobjpTaxOnTaxableLines{"thobjp_tax_on_taxable_lines", '6', 41};
inline constexpr Switch orderButtonColors{"order_button_colors", '6', 55};
// The prefixes thobjp, thobjr and thobjpr differ by a letter but mark separate entries. When a
// line is copied from one to another, the key, the character and the position all need checking,
// as a wrong position still compiles.
inline constexpr Switch thobjprPoleDisplay{"thobjpr_pole_display", '6', 64};
inline constexpr Switch thobjprPoleDisplayModel{"thobjpr_pole_display_model", '6', 67};
inline constexpr Switch thobjrPoleDisplay{"thobjr_pole_display", '6', 80};
inline constexpr Switch thobjrPoleDisplayModel{"thobjr_pole_display_model", '6', 83};
inline constexpr Switch thobjSecondScreen{"thobj_second_screen", '6', 208};
inline constexpr Switch thobjrEditAfterPick{"thobjr_edit_after_pick", '6', 264};
inline constexpr Switch thobjSecondScreenLines{"thobj_second_screen_lines", '6', 308};
inline constexpr Switch thobjprAccumulateQuantity{"thobjpr_accumulate_quantity", '6', 333};
inline constexpr Switch thobjprTaxOnTaxableLines{"thobjpr_tax_on_taxable_lines", '6', 351};
inline constexpr Switch thobjprPriceRule{"thobjpr_price_rule", '6', 352};
// Model, mode and width fill four positions in a row, 376, 377 and 378 to 379. The thobj entries
// repeat the same pattern from 380 to 383, so neither group has room to grow.
inline constexpr Switch thobjsPoleDisplayModel{"thobjs_pole_display_model", '6', 376};
inline constexpr Switch thobjsPoleDisplayMode{"thobjs_pole_display_mode", '6', 377};
inline constexpr Text thobjsPoleDisplayWidth{"thobjs_pole_display_width", '6', 378, 2};
inline constexpr Switch thobjPoleDisplayModel{"thobj_pole_display_model", '6', 380};
inline constexpr Switch thobjPoleDisplayMode{"thobj_pole_display_mode", '6', 381};
inline constexpr Text thobjPoleDisplayWidth{"thobj_pole_display_width", '6', 382, 2};
inline constexpr Switch thobjprBomForm{"thobjpr_bom_form", '7', 26};
inline constexpr Switch thobjAssemblyCheck{"thobj_assembly_check", '7', 84};
inline constexpr Switch thobjEditAfterPick{"thobj_edit_after_pick", '7', 255};
// Five characters, 258 to 262, kept as text; the entry before it ends at 255.
inline constexpr Text tablebtnServiceCharge{"tablebtn_service_charge", '7', 258, 5};
inline constexpr Switch tablebtnOpenForm{"tablebtn_open_form", '7', 323};
inline constexpr Switch tablebtnShowAmount{"tablebtn_show_amount", '7', 340};
inline constexpr Switch tablebtnFullLayout{"tablebtn_full_layout", '7', 350};
// Unlike the thobj and thobjs groups, this one is split: the model switch is under '7', while the
// matching mode and width are under '8' at 396 and 397 to 398.
inline constexpr Switch gmenubtnPoleDisplayModel{"gmenubtn_pole_display_model", '7', 367};
inline constexpr Switch menuColors{"menu_colors", '8', 136};
inline constexpr Switch menuBackColors{"menu_back_colors", '8', 137};
inline constexpr Switch menuForeColors{"menu_fore_colors", '8', 138};
inline constexpr Switch gmenubtnCustomerDiscount{"gmenubtn_customer_discount", '8', 317};
// Two characters hold at most 99, so a value of 100 does not fit. This entry fills 358 and 359,
// the second percentage 360 and 361, and the promotion switches follow at 362 without a gap.
inline constexpr Text tablebtnWarnPercent{"tablebtn_warn_percent", '8', 358, 2};
inline constexpr Text tablebtnWarn2Percent{"tablebtn_warn2_percent", '8', 360, 2};
inline constexpr Switch gmenubtnTimedSales{"gmenubtn_timed_sales", '8', 362};
inline constexpr Switch gmenubtnTimedPromotion{"gmenubtn_timed_promotion", '8', 363};
inline constexpr Switch gmenubtnQuantityPromotion{"gmenubtn_quantity_promotion", '8', 364};
inline constexpr Switch gmenubtnAmountPromotion{"gmenubtn_amount_promotion", '8', 365};
inline constexpr Switch gmenubtnBundlePromotion{"gmenubtn_bundle_promotion", '8', 366};
inline constexpr Switch tablebtnStaffFromLogin{"tablebtn_staff_from_login", '8', 369};
inline constexpr Switch gmenubtnSecondScreenLines{"gmenubtn_second_screen_lines", '8', 390};
inline constexpr Switch gmenubtnPoleDisplayMode{"gmenubtn_pole_display_mode", '8', 396};
inline constexpr Text gmenubtnPoleDisplayWidth{"gmenubtn_pole_display_width", '8', 397, 2};
// Independent of gmenubtnTimedPromotion under '8': the promotion switches of one prefix do not act
// on the entries of another.
inline constexpr Switch thobjTimedPromotion{"thobj_timed_promotion", '9', 299};
inline constexpr Switch thobjQuantityPromotion{"thobj_quantity_promotion", '9', 300};
inline constexpr Switch thobjsQuantityPrice{"thobjs_quantity_price", '9', 338};
inline constexpr Switch thobjQuantityPrice{"thobj_quantity_price", '9', 392};
inline constexpr Switch thobjAccumulateQuantity{"thobj_accumulate_quantity", '9', 393};
inline constexpr Switch thobjSafetyStockWarning{"thobj_safety_stock_warning", '9', 397};
// The second argument is a character, not a number, which is how the series goes on after '9' with
// 'a'.
inline constexpr Switch thobjPresetPricePriority{"thobj_preset_price_priority", 'a', 241};

// Registered by the touch area, in this order.
inline constexpr const Setting *touchSettings[] = {
    &orderCurrencyText, &orderCurrencyCustom, &tablebtnLockByMachine, &englishUi, &poleDisplayShowTotal,
    &scaleEnabled, &scaleManual, &scaleReaderArg, &scaleRetries, &tgmenubtnSecondScreen,
    &tgmenubtnSecondScreenLines, &tileDealerPrices, &tilePoleDisplay, &tileCostFromStandard,
    &thobjrDealerPrices, &tilePoleDisplayModel, &thobjmpCostFromStandard, &tgmenubtnMemberPrice,
    &tgmenubtnAskQuantity, &thobjmpFontSize, &posCustomerDisplay, &thobjPriceRule, &gmenubtnReadNoDiscount,
    &thobjsTaxOnTaxableLines, &thobjmpPoleDisplay, &thobjmpPoleDisplayModel, &thobjsPriceRule,
    &thobjsPoleDisplay, &thobjsEditAfterPick, &gmenubtnTaxRateFromOrder, &thobjpTicketPeople,
    &thobjSplitBarcode, &thobjBarcodeGoodsStart, &thobjBarcodeGoodsLength, &thobjBarcodePriceStart,
    &thobjBarcodePriceLength, &thobjBarcodeRemarkStart, &thobjBarcodeRemarkLength, &thobjpCommissionByGoods,
    &tgmenubtnSeasoningSets, &tgmenubtnSeasoningSetsOff, &thobjTaxOnTaxableLines, &thobjpCommissionEnabled,
    &thobjpPriceRule, &thobjpEditAfterPick, &thobjpAccumulateQuantity, &thobjpCostFromStandard,
    &thobjpTaxOnTaxableLines, &orderButtonColors, &thobjprPoleDisplay, &thobjprPoleDisplayModel,
    &thobjrPoleDisplay, &thobjrPoleDisplayModel, &thobjSecondScreen, &thobjrEditAfterPick,
    &thobjSecondScreenLines, &thobjprAccumulateQuantity, &thobjprTaxOnTaxableLines, &thobjprPriceRule,
    &thobjsPoleDisplayModel, &thobjsPoleDisplayMode, &thobjsPoleDisplayWidth, &thobjPoleDisplayModel,
    &thobjPoleDisplayMode, &thobjPoleDisplayWidth, &thobjprBomForm, &thobjAssemblyCheck, &thobjEditAfterPick,
    &tablebtnServiceCharge, &tablebtnOpenForm, &tablebtnShowAmount, &tablebtnFullLayout,
    &gmenubtnPoleDisplayModel, &menuColors, &menuBackColors, &menuForeColors, &gmenubtnCustomerDiscount,
    &tablebtnWarnPercent, &tablebtnWarn2Percent, &gmenubtnTimedSales, &gmenubtnTimedPromotion,
    &gmenubtnQuantityPromotion, &gmenubtnAmountPromotion, &gmenubtnBundlePromotion, &tablebtnStaffFromLogin,
    &gmenubtnSecondScreenLines, &gmenubtnPoleDisplayMode, &gmenubtnPoleDisplayWidth, &thobjTimedPromotion,
    &thobjQuantityPromotion, &thobjsQuantityPrice, &thobjQuantityPrice, &thobjAccumulateQuantity,
    &thobjSafetyStockWarning, &thobjPresetPricePriority,
};

} // namespace vm::settings
