/*
 * Builds cache keys by feeding values byte by byte into FNV-1a, and keeps images in a map with a
 * first-in, first-out queue of keys under one mutex. store() evicts from the front of the queue
 * until the new image fits the byte budget.
 */
#include "kit/visuals/views/drawing/ImageCache.hpp"

#include <bit>
#include <cmath>

namespace quorvel::drawing {

CacheKey& CacheKey::add(std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        hash_ ^= (value >> (8 * i)) & 0xFF;
        hash_ *= 1099511628211ULL;
    }
    return *this;
}

CacheKey& CacheKey::add(double value) {
    // Quantising to 1/4096 lets 0.1 and 0.1 plus rounding noise share a key. The zero test folds
    // -0.0 into 0.0, because their bit patterns differ.
    const double quantised = std::isfinite(value) ? std::round(value * 4096.0) / 4096.0 : value;
    return add(std::bit_cast<std::uint64_t>(quantised == 0 ? 0.0 : quantised));
}

CacheKey& CacheKey::add(const QColor& color) { return add(static_cast<std::uint64_t>(color.rgba64())); }

CacheKey& CacheKey::add(std::string_view bytes) {
    // The length goes in first, so "ab" then "c" hashes differently from "a" then "bc".
    add(static_cast<std::uint64_t>(bytes.size()));
    for (const char byte : bytes) {
        hash_ ^= static_cast<unsigned char>(byte);
        hash_ *= 1099511628211ULL;
    }
    return *this;
}

CacheKey& CacheKey::add(const QPainterPath& path, const QPointF& origin) {
    add(static_cast<std::uint64_t>(path.fillRule()));
    add(static_cast<std::uint64_t>(path.elementCount()));
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        add(static_cast<std::uint64_t>(element.type));
        add(element.x - origin.x());
        add(element.y - origin.y());
    }
    return *this;
}

std::optional<QImage> ImageCache::find(std::uint64_t key) {
    std::lock_guard lock(mutex_);
    const auto found = images_.find(key);
    if (found == images_.end()) return std::nullopt;
    return found->second;
}

void ImageCache::store(std::uint64_t key, const QImage& image) {
    const auto cost = static_cast<std::size_t>(image.sizeInBytes());
    // The size test runs before taking the lock. With an 8 MiB budget, anything over 2 MiB is
    // never kept.
    if (cost > budget_ / 4) return;
    std::lock_guard lock(mutex_);
    // Replacing a key keeps its place in the queue, so it is evicted as early as when it was first
    // stored.
    if (const auto existing = images_.find(key); existing != images_.end()) {
        bytes_ -= static_cast<std::size_t>(existing->second.sizeInBytes());
        existing->second = image;
        bytes_ += cost;
        return;
    }
    while (bytes_ + cost > budget_ && !order_.empty()) {
        const auto oldest = images_.find(order_.front());
        order_.pop_front();
        if (oldest == images_.end()) continue;
        bytes_ -= static_cast<std::size_t>(oldest->second.sizeInBytes());
        images_.erase(oldest);
    }
    images_.emplace(key, image);
    order_.push_back(key);
    bytes_ += cost;
}

std::size_t ImageCache::size() {
    std::lock_guard lock(mutex_);
    return images_.size();
}

}  // namespace quorvel::drawing
