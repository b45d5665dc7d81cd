# The style layer captures the view in another style with its display options; afterwards the user's style
# and every display option are back, or the layer's are kept with "keep_after". A project naming a style
# outside the host's styles folder is refused. With "purge_styles" the style the layer added goes again.
require_relative 'source_helpers'

KEYS = %w[DisplaySketchAxes HideConstructionGeometry DisplaySectionCuts DisplaySectionPlanes].freeze
NIGHT = File.join(Hostsim.app_folder, 'Styles', 'Default Styles', 'Night.style')

module RecordAddedStyles
  def add_style(path, select)
    ($added_styles ||= []) << path.to_s
    super
  end
end
Sketchup::Styles.prepend(RecordAddedStyles)

def settings(model)
  [model.styles.selected_style.name, model.shadow_info['DisplayShadows']] +
    KEYS.map { |k| model.rendering_options[k] }
end

# The user's own look: style Dusk, no shadows, no axes, guides hidden, section cuts on, planes off.
def user_look(model)
  model.styles.selected_style = model.styles['Dusk']
  model.shadow_info['DisplayShadows'] = false
  KEYS.zip([false, true, true, false]).each { |k, v| model.rendering_options[k] = v }
  settings(model)
end

if ENV['LIMNEX_PURGE_STYLES']
  model = open_with_stack(stack('STYLE'))
  user_look(model)
  names = model.styles.map(&:name)
  check_equal('Done', run_stack, 'the style run')
  settles_to(names, 'the styles after the run') { model.styles.map(&:name) }
  check_equal([NIGHT], $added_styles.uniq.map { |p| File.expand_path(p) }, 'the style the layer added')
  tool_off
  puts 'styles ok'
  exit
end

# The look of Night with the layer's switches: shadows, axes and guides shown, section planes on, cuts off.
model = open_with_stack(stack('STYLE'))
user_look(model)
model.styles.add_style(NIGHT, true)
model.shadow_info['DisplayShadows'] = true
KEYS.zip([true, false, false, true]).each { |k, v| model.rendering_options[k] = v }
night = frame
user = user_look(model)
$added_styles = []
check_equal('Done', run_stack, 'the style run')
check_equal([NIGHT], $added_styles.uniq.map { |p| File.expand_path(p) }, 'the style the layer asked for')
share = close_share(night, frame, 0)
check(share > 0.98, "only #{share} of the view is the model in Night")
settles_to(user, 'the user\'s style and display options after the run') { settings(model) }
tool_off

model = open_with_stack(stack('KEEP'))
user_look(model)
check_equal('Done', run_stack, 'the kept style run')
settles_to(['Night', false, false, true, false, false], 'the layer\'s style and options kept') { settings(model) }
tool_off

model = open_with_stack(stack('OUTSIDE'))
user = user_look(model)
$added_styles = []
message = run_stack
check(message.include?('The style is not in the styles folder'), "an outside style: #{message}")
check_equal([], $added_styles, 'styles handed to the host')
check_equal(user, settings(model), 'the user\'s look after the refusal')
tool_off
puts 'styles ok'
