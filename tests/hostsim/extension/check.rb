# Run by sketchup-sim after the extension has loaded: the window must show the extension's drawing.
tool = HostsimTestExtension::TOOL
raise 'the extension did not select its tool' unless Sketchup.active_model.tools.active_tool.equal?(tool)
Sketchup.active_model.active_view.invalidate
raise 'the tool never drew' unless Hostsim.run_until(5) { tool.draws.positive? && !Sketchup.active_model.active_view.hostsim_invalid? }
shot = File.join(ENV.fetch('HOSTSIM_ARTIFACTS'), 'extension-overlay.png')
Hostsim.screenshot(shot)
w, h, channels, pixels = Hostsim::Native.read_png(shot)
at = ->(x, y) { pixels.byteslice((y * w + x) * channels, 3).bytes }
# GL's bottom-left block (10..110, 10..70) is near the bottom of the picture, whose rows run top-down.
inside = at.call(50, h - 1 - 40)
outside = at.call(w / 2, h / 2)
raise "no overlay in the screenshot: #{inside.inspect}" unless inside == [255, 255, 0]
raise "the model is missing under the overlay: #{outside.inspect}" if outside == [255, 255, 0]
# GLib sources of the extension run on the host's loop.
ticks = HostsimTestExtension.glib_ticks
raise 'GLib timeouts do not run on the host loop' unless Hostsim.run_until(5) { HostsimTestExtension.glib_ticks >= ticks + 3 }
puts "extension overlay seen in #{shot} (#{w}x#{h})"
