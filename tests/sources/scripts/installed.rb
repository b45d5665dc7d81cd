# The layers find what the extension installs beside the module by its bare name: a style layer shows the
# view in an installed style, an image layer shows an installed picture over the whole view.
require_relative 'source_helpers'

STYLE = File.join(ENV.fetch('LIMNEX_EXTENSION'), 'styles', 'Blueprint Lines.style')
KRAFT = [178, 138, 96].freeze

def near_kraft_share(pixels)
  pixels.count { |p| p.first(3).zip(KRAFT).all? { |x, k| (x - k).abs <= 30 } }.to_f / pixels.size
end

# The stand-in's styles set only the options they name, so the style's own look is taken after the run.
model = open_with_stack(stack('STYLE'))
user = model.styles.selected_style.name
view = frame
check_equal('Done', run_stack, 'the run with the installed style')
result = frame
settles_to(user, 'the user\'s style after the run') { model.styles.selected_style.name }
tool_off
model.styles.add_style(STYLE, true)
blueprint = frame
check(close_share(blueprint, view, 0) < 0.5, 'the installed style looks like the user\'s')
share = close_share(blueprint, result, 0)
check(share > 0.98, "only #{share} of the result is the model in the installed style")

model = open_with_stack(stack('PICTURE'))
check(near_kraft_share(frame) < 0.5, 'the view itself is the colour of kraft paper')
check_equal('Done', run_stack, 'the run with the installed picture')
share = near_kraft_share(frame)
check(share > 0.98, "only #{share} of the result is kraft paper")
tool_off
puts 'installed ok'
