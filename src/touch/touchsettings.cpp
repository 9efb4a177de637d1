#include "touch/touchsettings.h"

#include "common/settings.h"

namespace vm::touch {

namespace {

struct Place
{
    const char *name;
    const char *string;
    int pos;
    int len;
};

// name, settings string, byte, length
const Place kPlaces[] = {
    {"order_currency_text", "0", 92, 3},
    {"order_currency_custom", "0", 95, 1},
    {"tablebtn_lock_by_machine", "0", 96, 1},
    {"english_ui", "0", 97, 1},
    {"pole_display_show_total", "0", 171, 1},
    {"scale_enabled", "0", 172, 1},
    {"scale_manual", "0", 173, 1},
    {"scale_reader_arg", "0", 174, 2},
    {"scale_retries", "0", 177, 2},
    {"tgmenubtn_second_screen", "1", 199, 1},
    {"tgmenubtn_second_screen_lines", "1", 200, 1},
    {"tile_dealer_prices", "1", 274, 1},
    {"tile_pole_display", "1", 300, 1},
    {"tile_cost_from_standard", "1", 328, 1},
    {"thobjr_dealer_prices", "1", 336, 1},
    {"tile_pole_display_model", "1", 387, 1},
    {"thobjmp_cost_from_standard", "2", 267, 1},
    {"tgmenubtn_member_price", "2", 353, 1},
    {"tgmenubtn_ask_quantity", "2", 392, 1},
    {"thobjmp_font_size", "3", 91, 2},
    {"pos_customer_display", "3", 91, 1},
    {"thobj_price_rule", "3", 133, 1},
    {"gmenubtn_read_no_discount", "3", 381, 1},
    {"thobjs_tax_on_taxable_lines", "3", 386, 1},
    {"thobjmp_pole_display", "4", 67, 1},
    {"thobjmp_pole_display_model", "4", 70, 1},
    {"thobjs_price_rule", "4", 79, 1},
    {"thobjs_pole_display", "4", 80, 1},
    {"thobjs_edit_after_pick", "4", 81, 1},
    {"gmenubtn_tax_rate_from_order", "4", 235, 1},
    {"thobjp_ticket_people", "5", 123, 1},
    {"thobj_split_barcode", "5", 206, 1},
    {"thobj_barcode_goods_start", "5", 207, 2},
    {"thobj_barcode_goods_length", "5", 209, 2},
    {"thobj_barcode_price_start", "5", 211, 2},
    {"thobj_barcode_price_length", "5", 213, 2},
    {"thobj_barcode_remark_start", "5", 215, 2},
    {"thobj_barcode_remark_length", "5", 217, 2},
    {"thobjp_commission_by_goods", "5", 293, 1},
    {"tgmenubtn_seasoning_sets", "5", 373, 1},
    {"tgmenubtn_seasoning_sets_off", "5", 376, 1},
    {"thobj_tax_on_taxable_lines", "5", 394, 1},
    {"thobjp_commission_enabled", "5", 400, 1},
    {"thobjp_price_rule", "6", 32, 1},
    {"thobjp_edit_after_pick", "6", 33, 1},
    {"thobjp_accumulate_quantity", "6", 34, 1},
    {"thobjp_cost_from_standard", "6", 40, 1},
    {"thobjp_tax_on_taxable_lines", "6", 41, 1},
    {"order_button_colors", "6", 55, 1},
    {"thobjpr_pole_display", "6", 64, 1},
    {"thobjpr_pole_display_model", "6", 67, 1},
    {"thobjr_pole_display", "6", 80, 1},
    {"thobjr_pole_display_model", "6", 83, 1},
    {"thobj_second_screen", "6", 208, 1},
    {"thobjr_edit_after_pick", "6", 264, 1},
    {"thobj_second_screen_lines", "6", 308, 1},
    {"thobjpr_accumulate_quantity", "6", 333, 1},
    {"thobjpr_tax_on_taxable_lines", "6", 351, 1},
    {"thobjpr_price_rule", "6", 352, 1},
    {"thobjs_pole_display_model", "6", 376, 1},
    {"thobjs_pole_display_mode", "6", 377, 1},
    {"thobjs_pole_display_width", "6", 378, 2},
    {"thobj_pole_display_model", "6", 380, 1},
    {"thobj_pole_display_mode", "6", 381, 1},
    {"thobj_pole_display_width", "6", 382, 2},
    {"thobjpr_bom_form", "7", 26, 1},
    {"thobj_assembly_check", "7", 84, 1},
    {"thobj_edit_after_pick", "7", 255, 1},
    {"tablebtn_service_charge", "7", 258, 5},
    {"tablebtn_open_form", "7", 323, 1},
    {"tablebtn_show_amount", "7", 340, 1},
    {"tablebtn_full_layout", "7", 350, 1},
    {"gmenubtn_pole_display_model", "7", 367, 1},
    {"menu_colors", "8", 136, 1},
    {"menu_back_colors", "8", 137, 1},
    {"menu_fore_colors", "8", 138, 1},
    {"gmenubtn_customer_discount", "8", 317, 1},
    {"tablebtn_warn_percent", "8", 358, 2},
    {"tablebtn_warn2_percent", "8", 360, 2},
    {"gmenubtn_timed_sales", "8", 362, 1},
    {"gmenubtn_timed_promotion", "8", 363, 1},
    {"gmenubtn_quantity_promotion", "8", 364, 1},
    {"gmenubtn_amount_promotion", "8", 365, 1},
    {"gmenubtn_bundle_promotion", "8", 366, 1},
    {"tablebtn_staff_from_login", "8", 369, 1},
    {"gmenubtn_second_screen_lines", "8", 390, 1},
    {"gmenubtn_pole_display_mode", "8", 396, 1},
    {"gmenubtn_pole_display_width", "8", 397, 2},
    {"thobj_timed_promotion", "9", 299, 1},
    {"thobj_quantity_promotion", "9", 300, 1},
    {"thobjs_quantity_price", "9", 338, 1},
    {"thobj_quantity_price", "9", 392, 1},
    {"thobj_accumulate_quantity", "9", 393, 1},
    {"thobj_safety_stock_warning", "9", 397, 1},
    {"thobj_preset_price_priority", "a", 241, 1},
};

} // namespace

void registerTouchSettings()
{
    static const bool done = [] {
        for (const Place &p : kPlaces)
            registerSetting({QString::fromLatin1(p.name), QString::fromLatin1(p.string), p.pos, p.len, {}});
        return true;
    }();
    Q_UNUSED(done);
}

QStringList touchSettingNames()
{
    QStringList out;
    for (const Place &p : kPlaces)
        out << QString::fromLatin1(p.name);
    return out;
}

bool settingOn(const QString &name)
{
    return settingIs(name, QLatin1StringView("1"));
}

int settingCount(const QString &name)
{
    const QString t = setting(name).trimmed();
    int n = 0;
    for (QChar c : t) {
        if (!c.isDigit() || c.unicode() > 0x7f)
            return 0;
        n = n * 10 + (c.unicode() - '0');
    }
    return n;
}

} // namespace vm::touch
