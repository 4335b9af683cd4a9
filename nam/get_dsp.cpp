#include "nam/get_dsp.h"

#include "nam/detail/json.h"
#include "nam/detail/limits.h"
#include "nam/detail/model_loader.h"
#include "nam/detail/where.h"

#include <fstream>
#include <string>
#include <system_error>

namespace nam {

namespace {

using FileText = std::basic_string<char, std::char_traits<char>, PoolAllocator<char>>;

FileText readFile(const std::filesystem::path& path, const detail::Where& where)
{
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status))
        where.fail("file does not exist");
    if (!std::filesystem::is_regular_file(status))
        where.fail("is not a regular file");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        where.fail("cannot be opened");
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0)
        where.fail("cannot be read");
    if (size > detail::limits::kMaxFileBytes)
        where.fail("is too large for a model file (" + std::to_string(size) + " bytes)");
    in.seekg(0, std::ios::beg);
    FileText text(static_cast<std::size_t>(size), '\0');
    if (size > 0 && !in.read(text.data(), size))
        where.fail("cannot be read");
    return text;
}

} // namespace

struct ModelFile::Parsed {
    FileText text;
    detail::json::Document doc;
};

ModelFile::ModelFile(std::string file, std::shared_ptr<const Parsed> parsed)
    : file_(std::move(file)), parsed_(std::move(parsed))
{
}

ModelFile::ModelFile(const ModelFile&) = default;
ModelFile& ModelFile::operator=(const ModelFile&) = default;
ModelFile::ModelFile(ModelFile&&) noexcept = default;
ModelFile& ModelFile::operator=(ModelFile&&) noexcept = default;
ModelFile::~ModelFile() = default;

ModelFile ModelFile::read(const std::filesystem::path& path, const ModelFile* earlier)
{
    const detail::Where where(path.string());
    FileText text = readFile(path, where);
    if (earlier != nullptr && earlier->parsed_ != nullptr && earlier->parsed_->text == text)
        return ModelFile(where.file(), earlier->parsed_);
    if (text.find_first_not_of(" \t\r\n") == FileText::npos)
        where.fail("is empty");

    auto parsed = std::make_shared<Parsed>();
    try {
        parsed->doc = detail::json::Document::parse(std::string_view(text.data(), text.size()));
    } catch (const detail::json::Document::ParseError& e) {
        where.fail("is not valid JSON (line " + std::to_string(e.line()) + ", column " + std::to_string(e.column()) +
                   "): " + e.what());
    }
    parsed->text = std::move(text);
    return ModelFile(where.file(), std::move(parsed));
}

std::unique_ptr<DSP> ModelFile::build() const
{
    const detail::Where where(file_);
    detail::LoadedModel model = detail::loadModel(parsed_->doc.root(), where);
    if (model.network->inputChannels() != 1 || model.network->outputChannels() != 1) {
        where.key("config").fail("the model has " + std::to_string(model.network->inputChannels()) +
                                 " input and " + std::to_string(model.network->outputChannels()) +
                                 " output channels; only mono models (1 in, 1 out) can be played");
    }
    return std::make_unique<DSP>(std::move(model.network), model.info);
}

std::unique_ptr<DSP> get_dsp(const std::filesystem::path& path) { return ModelFile::read(path).build(); }

} // namespace nam
