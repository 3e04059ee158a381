#include "class_file.h"

#include <cerrno>
#include <cstring>

#include "diagnostics.h"
#include "replace_file.h"

namespace {

bool put(const TextSink& out, const char* text) { return out.write(out.context, text, std::strlen(text)); }

bool put_name(const TextSink& out, const std::string& name) {
  return out.write(out.context, name.data(), name.size());
}

// A line per name: the template's text around the name's two places.
struct NameLine {
  const char* before;
  const char* between;
  const char* after;
};

constexpr NameLine picture_embed{"   [Embed(source = \"data/", ".png\")] private static var embed_",
                                 ":Class; \n"};
constexpr NameLine sound_embed{"   [Embed(source = \"data/", ".mp3\")] private static var embed_",
                               ":Class; \n"};
constexpr NameLine picture_entry{"   dict[\"", "\"] = (new embed_", ").bitmapData; \n"};
constexpr NameLine sound_entry{"   dict[\"", "\"] = (new embed_", ") as Sound; \n"};

bool put_each(const TextSink& out, const NameLine& line, const NameList& names) {
  for (const std::string& name : names) {
    if (!put(out, line.before) || !put_name(out, name) || !put(out, line.between) ||
        !put_name(out, name) || !put(out, line.after)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool write_to_stream(void* context, const char* bytes, std::size_t length) {
  return std::fwrite(bytes, 1, length, static_cast<std::FILE*>(context)) == length;
}

bool write_class_text(const TextSink& out, const NameList& picture_names, const NameList& sound_names) {
  return put(out, "package  { \n ") &&
         put(out, "import flash.utils.Dictionary;  \n ") &&
         put(out, "import flash.media.Sound;  \n ") &&
         put(out, " public class xData {  \n \n") &&
         put(out, "\n") &&
         put_each(out, picture_embed, picture_names) &&
         put(out, "\n") &&
         put_each(out, sound_embed, sound_names) &&
         put(out, "\n") &&
         put(out, "  public static function loadPic(dict:Dictionary):void { \n") &&
         put_each(out, picture_entry, picture_names) &&
         put(out, "  }//loadpic \n\n") &&
         put(out, "  public static function loadSnd(dict:Dictionary):void { \n") &&
         put_each(out, sound_entry, sound_names) &&
         put(out, "  }//loadsnd \n\n") &&
         put(out, "\n }//classend \n") &&
         put(out, "}//package \n");
}

bool write_class_text(std::FILE* out, const NameList& picture_names, const NameList& sound_names) {
  return write_class_text(TextSink{write_to_stream, out}, picture_names, sound_names);
}

bool write_class_file(const char* path, const NameList& picture_names, const NameList& sound_names,
                      WriteFunction write) {
  ReplacementFile file;
  std::string why;
  if (!begin_replacement(path, &file, &why)) {
    report_error("cannot write '" + std::string(path) + "': " + why);
    return false;
  }
  errno = 0;
  if (!write_class_text(TextSink{write, file.stream}, picture_names, sound_names)) {
    why = errno_text(errno != 0 ? errno : EIO);
    abandon_replacement(&file);
    report_error("cannot write '" + std::string(path) + "': " + why);
    return false;
  }
  if (!commit_replacement(&file, &why)) {
    report_error("cannot write '" + std::string(path) + "': " + why);
    return false;
  }
  return true;
}
