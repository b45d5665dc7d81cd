# A run whose processor makes no progress for the bound (1 s here, 30 s by default) ends with that reason
# and names what it did not make: here the host stops drawing the view, as it may for a window it no longer
# shows, so the processor, stepped by the view's drawing, never takes another step.
require_relative 'render_helpers'

model = prepare_model(File.binread(ENV.fetch('LIMNEX_STACK_FILE_2')))
pages = model.pages
folder = File.join(LimnexRenderTest.renderings_folder, 'with-stack')
reason = 'the render made no progress for 1 s'

check(LimnexRenderTest.render(:batch, { 'batch_scenes' => [0, 2], 'batch_image_type' => 2 }, 320, 240), 'batch')
LimnexRenderTest.dialogs
check(Hostsim.run_until(60) { LimnexRenderTest.state(:batch) == 3 && LimnexRenderTest.processor_state == 2 },
      'the first scene never rendered')
Sketchup::View.prepend(Module.new do
  def redraw(capture: false)
    capture ? super : (@invalid = false; self)
  end
end)
finish(:batch, 20)
check_equal(["Error: These scenes could not be rendered:\n\"#{pages[0].name}\": #{reason}\n\"#{pages[2].name}\": #{reason}"],
            LimnexRenderTest.dialogs, 'the scenes not rendered are named with the reason')
check_equal([], Dir.children(folder), 'no image')
ticks(5)
check_equal([], opened, 'nothing opened')
puts 'no_progress ok'
