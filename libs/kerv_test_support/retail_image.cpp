#include "kerv_test_support/retail_image.hpp"

#include "kerv_formats/radio.hpp"

#include <stdexcept>

namespace kerv_test_support {

namespace {

using kerv_formats::ui::creator::creator_field_contract;
using kerv_formats::ui::creator::kExtraListCount;
using kerv_formats::ui::creator::kOptionListCount;

void put_u32(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t value) {
    if (out.size() < offset + 4)
        out.resize(offset + 4);
    for (std::size_t i = 0; i < 4; ++i)
        out[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::vector<std::uint8_t> list_bytes(const std::vector<std::string>& texts) {
    std::vector<std::uint8_t> out;
    for (const std::string& text : texts) {
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
    }
    out.push_back(0);
    return out;
}

std::array<std::uint8_t, 6> routine(std::uint32_t list_address) {
    return {0xB8,
            static_cast<std::uint8_t>(list_address),
            static_cast<std::uint8_t>(list_address >> 8),
            static_cast<std::uint8_t>(list_address >> 16),
            static_cast<std::uint8_t>(list_address >> 24),
            0xC3};
}

std::vector<std::string> default_texts(std::string_view label, std::size_t count) {
    std::vector<std::string> texts;
    for (std::size_t i = 1; i <= count; ++i)
        texts.push_back(std::string(label) + " option " + std::to_string(i));
    return texts;
}

void check_slot(std::size_t slot) {
    if (slot < 3 || slot >= kOptionListCount)
        throw std::logic_error("option slots 3 to 32 are read from the executable");
}

} // namespace

RetailImageBuilder::RetailImageBuilder(const kerv_formats::ui::fingerprint::ReviewedBuild& build)
    : build_(build) {
    for (std::size_t slot = 3; slot < kOptionListCount; ++slot)
        tables_.option_lists[slot] =
            default_texts("Slot " + std::to_string(slot), creator_field_contract[slot]);
    for (std::size_t i = 0; i < kExtraListCount; ++i)
        tables_.extra_lists[i] = default_texts("Extra " + std::to_string(i),
                                               creator_field_contract[kOptionListCount + i]);
    for (const auto& entry : kerv_formats::radio::radio_speech_table())
        radio_texts_.emplace(std::string(entry.key), "Radio words of " + std::string(entry.key));
}

RetailImageBuilder& RetailImageBuilder::option_list(std::size_t slot,
                                                    std::vector<std::string> texts) {
    check_slot(slot);
    tables_.option_lists[slot] = std::move(texts);
    option_bytes_[slot].reset();
    return *this;
}

RetailImageBuilder& RetailImageBuilder::extra_list(std::size_t index,
                                                   std::vector<std::string> texts) {
    tables_.extra_lists.at(index) = std::move(texts);
    return *this;
}

RetailImageBuilder& RetailImageBuilder::option_list_bytes(std::size_t slot,
                                                          std::vector<std::uint8_t> bytes) {
    check_slot(slot);
    option_bytes_[slot] = std::move(bytes);
    return *this;
}

RetailImageBuilder& RetailImageBuilder::option_table_entry(std::size_t slot, std::uint32_t entry) {
    check_slot(slot);
    option_entries_[slot] = entry;
    return *this;
}

RetailImageBuilder& RetailImageBuilder::radio_text(std::string_view key, std::string text) {
    const auto found = radio_texts_.find(key);
    if (found == radio_texts_.end())
        throw std::logic_error("not a speech key: " + std::string(key));
    found->second = std::move(text);
    return *this;
}

RetailImageBuilder& RetailImageBuilder::radio_stored_key(std::string_view key, std::string stored) {
    if (!radio_texts_.contains(key))
        throw std::logic_error("not a speech key: " + std::string(key));
    stored_keys_.insert_or_assign(std::string(key), std::move(stored));
    return *this;
}

kerv_formats::ui::creator::CreatorTables RetailImageBuilder::creator_tables() const {
    return tables_;
}

std::map<std::string, std::string> RetailImageBuilder::radio_texts() const {
    std::map<std::string, std::string> out;
    for (const auto& [key, text] : radio_texts_)
        out.emplace(std::string(kerv_formats::radio::kRadioKeyPrefix) + key, text);
    return out;
}

PeBuilder RetailImageBuilder::pe() const {
    std::vector<std::uint8_t> code(kRetailCodeBytes, 0xCC);
    std::vector<std::uint8_t> lists;
    const auto code_at = [](std::uint64_t address) {
        if (address < kRetailCodeVa || address + 4 > kRetailCodeVa + kRetailCodeBytes)
            throw std::logic_error("creator address outside the test image's code");
        return static_cast<std::size_t>(address - kRetailCodeVa);
    };
    // Places a list and its routine (routine number `n`) and returns the routine's address.
    const auto add_list = [&](std::size_t n, const std::vector<std::uint8_t>& bytes) {
        const auto list_address = static_cast<std::uint32_t>(kRetailListsVa + lists.size());
        lists.insert(lists.end(), bytes.begin(), bytes.end());
        const auto routine_address = static_cast<std::uint32_t>(kRetailRoutinesVa + 8 * n);
        const auto r = routine(list_address);
        std::copy(r.begin(), r.end(), code.begin() + code_at(routine_address));
        return routine_address;
    };

    const auto& addresses = build_.creator_addresses;
    for (std::size_t slot = 3; slot < kOptionListCount; ++slot) {
        std::uint32_t entry = 0;
        if (option_bytes_[slot])
            entry = add_list(slot - 3, *option_bytes_[slot]);
        else if (tables_.option_lists[slot].empty())
            entry = static_cast<std::uint32_t>(addresses[1 + slot % 2]);
        else
            entry = add_list(slot - 3, list_bytes(tables_.option_lists[slot]));
        if (option_entries_[slot])
            entry = *option_entries_[slot];
        put_u32(code, code_at(addresses[0] + 4 * (slot - 3)), entry);
    }
    for (std::size_t i = 0; i < kExtraListCount; ++i) {
        const std::uint32_t entry = add_list(30 + i, list_bytes(tables_.extra_lists[i]));
        put_u32(code, code_at(addresses[3] + 4 * i), entry);
    }
    if (lists.empty())
        lists.push_back(0);

    std::vector<std::uint8_t> data(kRetailRadioTextsVa - kRetailDataVa, 0);
    const auto add_text = [&](std::string_view text) {
        const auto address = static_cast<std::uint32_t>(kRetailDataVa + data.size());
        data.insert(data.end(), text.begin(), text.end());
        data.push_back(0);
        return address;
    };
    for (const auto& entry : kerv_formats::radio::radio_speech_table()) {
        const std::uint64_t pair = entry.address - build_.radio_address_shift;
        if (pair < kRetailDataVa || pair + 8 > kRetailRadioTextsVa)
            throw std::logic_error("radio pair outside the test image's data");
        const std::string key(entry.key);
        const auto stored = stored_keys_.find(key);
        const std::uint32_t text_address = add_text(radio_texts_.find(key)->second);
        const std::uint32_t key_address =
            add_text(stored == stored_keys_.end() ? key : stored->second);
        put_u32(data, static_cast<std::size_t>(pair - kRetailDataVa), text_address);
        put_u32(data, static_cast<std::size_t>(pair - kRetailDataVa + 4), key_address);
    }

    const std::uint32_t base = 0x400000;
    PeBuilder pe;
    pe.add_section(".text", code, kRetailCodeVa - base, kRetailCodeBytes);
    pe.add_section(".rdata", lists, kRetailListsVa - base,
                   static_cast<std::uint32_t>(lists.size()));
    pe.add_section(".data", data, kRetailDataVa - base, static_cast<std::uint32_t>(data.size()));
    return pe;
}

std::vector<std::uint8_t> RetailImageBuilder::build() const {
    return pe().build();
}

} // namespace kerv_test_support
