// A stand-in for the mail hand-over program in tests: it writes the arguments it was given as a
// JSON array of strings to the file named by VMERP_MAIL_RECORD, appends what it reads on its
// standard input to the file named by VMERP_MAIL_STDIN (when set: the sendmail-style programs get
// the message there) and ends with the code in VMERP_MAIL_EXIT (0 when unset).
#include <cstdio>
#include <cstdlib>
#include <string>

static std::string jsonString(const char *s)
{
    std::string out = "\"";
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s); *p; ++p) {
        switch (*p) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (*p < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", *p);
                out += buf;
            } else {
                out += static_cast<char>(*p);
            }
        }
    }
    return out + "\"";
}

int main(int argc, char **argv)
{
    const char *path = std::getenv("VMERP_MAIL_RECORD");
    if (path && *path) {
        if (FILE *f = std::fopen(path, "wb")) {
            std::string json = "[";
            for (int i = 1; i < argc; ++i) {
                if (i > 1)
                    json += ",";
                json += jsonString(argv[i]);
            }
            json += "]\n";
            std::fwrite(json.data(), 1, json.size(), f);
            std::fclose(f);
        }
    }
    const char *in = std::getenv("VMERP_MAIL_STDIN");
    if (in && *in) {
        if (FILE *f = std::fopen(in, "ab")) {
            char buf[4096];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0)
                std::fwrite(buf, 1, n, f);
            std::fclose(f);
        }
    }
    const char *code = std::getenv("VMERP_MAIL_EXIT");
    return code ? std::atoi(code) : 0;
}
