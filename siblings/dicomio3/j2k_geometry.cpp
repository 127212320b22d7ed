/*
 * Compares a code stream's components with the data set's geometry and puts the first difference
 * into words, an empty string meaning that they agree.
 */
#include "j2k_geometry.h"

namespace dicomio3 {
namespace {

std::string Describe(uint32_t width, uint32_t height, size_t components) {
    return std::to_string(width) + "x" + std::to_string(height) + ", " + std::to_string(components) +
           " component(s)";
}

}  // namespace

std::string ShapeMismatch(std::span<const J2kComponentShape> components, const J2kGeometry& expected) {
    // No components count as 0x0, so an empty list is described in the message and components[0]
    // is not touched.
    const uint32_t width = components.empty() ? 0 : components[0].width;
    const uint32_t height = components.empty() ? 0 : components[0].height;
    if (components.size() != expected.components || width != expected.width || height != expected.height)
        return "the code stream holds " + Describe(width, height, components.size()) + ", the data set describes " +
               Describe(expected.width, expected.height, expected.components);
    for (size_t i = 0; i < components.size(); ++i) {
        const J2kComponentShape& component = components[i];
        // The first component's size already equals the expected one, so comparing the others with
        // it holds them all to the data set's size.
        if (component.dx != 1 || component.dy != 1 || component.width != width || component.height != height)
            return "component " + std::to_string(i) + " is subsampled";
        if (component.precision != components[0].precision || component.isSigned != components[0].isSigned)
            return "component " + std::to_string(i) + " differs from the first in precision or sign";
    }
    return {};
}

}  // namespace dicomio3
